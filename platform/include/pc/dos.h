// DOS services of the virtual PC: files and paths, find-first, directories, date and
// time, program start, the command processor, sound and the text screen.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

// "REPORT\qa-ws-1.rpt" -> "REPORT/qa-ws-1.rpt" relative to the working directory, each
// component matched case-insensitively against existing names (as DOS did); components
// that do not exist keep their spelling. Refuses (returns "") names that would leave the
// working directory tree through "..", or absolute host paths not under it.
std::string map_path(const char* dos_path);

// fopen with DOS semantics: the path is mapped; mode "r", "w", "a", "r+", "w+", "a+",
// with "b" for binary and "t" (or neither) for text. Text mode writes LF as CR LF and
// reads CR LF as LF, and ^Z (1Ah) at the end of a text file reads as its end. Returns a
// real FILE* (fclose it as usual), or nullptr with errno set.
// "w" and "a" (with or without "+") write a temporary file in the same directory ("a":
// starting as a copy of the file) that fclose renames over the file; fclose returns EOF
// and leaves the file as it was (and no temporary) when a write or the rename failed.
FILE* dos_fopen(const char* dos_path, const char* mode);

// Whether the file is a plain file of at least `bytes` bytes; when not, `why` says what
// it is ("is a directory", "is empty", "has 1000 bytes, 282752 are needed").
bool dos_file_holds(const char* dos_path, long bytes, std::string& why);

// The printer device ("PRN"): bytes written go, in order with the int 17h bytes, to the
// printer sink. Binary: no translation.
FILE* dos_open_printer();

// find-first / find-next over one directory with * and ? wildcards (DOS 8.3 rules:
// "*.cfg" matches names with extension cfg, case-insensitively).
struct FindData {
  std::string name;   // as on the host
  uint8_t attrib;     // 10h directory, 20h archive (files), 01h read-only
  uint32_t size;
  uint16_t date;   // DOS packed: (year-1980)<<9 | month<<5 | day
  uint16_t time;   // DOS packed: hour<<11 | minute<<5 | second/2
  // private state
  std::string dir_, pattern_;
  uint8_t want_attrib_;
  size_t next_;
};
constexpr uint8_t ATTR_READONLY = 0x01, ATTR_HIDDEN = 0x02, ATTR_SYSTEM = 0x04,
                  ATTR_DIRECTORY = 0x10, ATTR_ARCHIVE = 0x20;
// 0 on a match (fills f), nonzero when none is left. Directories are returned only
// when attrib includes ATTR_DIRECTORY.
int find_first(const char* dos_pattern, uint8_t attrib, FindData& f);
int find_next(FindData& f);

int dos_mkdir(const char* dos_path);   // 0 ok, -1 error (existing counts as error)
int dos_chdir(const char* dos_path);

// The program's clock: host clock plus an offset that set_date/set_time change (the host
// clock is never set). In scripted mode it starts at a fixed date and time (or
// --start-time) and runs with virtual time. Reading it is a poll point.
struct DosDate {
  int year, month, day, day_of_week;
};
struct DosTime {
  int hour, minute, second, hundredths;
};
DosDate get_date();
DosTime get_time();
void set_date(const DosDate& d);
void set_time(const DosTime& t);

// Program start with wait. `name` is a DOS name ("qa-ws.exe", "plyr", "AMOUSE.COM"):
// an executable of that base name (case-insensitive, extension dropped) in the working
// directory. Arguments are passed as given; the layer's options pass down through the
// environment. Returns the child's exit code, or -1 (errno set) when there is no such
// program or it cannot start. Graphics must be closed by the caller first.
int spawn_wait(const char* name, const char* const* args /* nullptr-terminated, may be nullptr */);
// The command processor: "AMOUSE.COM", "plyr 3": the first word is the program as for
// spawn_wait, the rest split on blanks. An unknown command gives a non-zero result.
int command(const char* line);

// PC speaker. The bench log records each tone with its frequency and duration.
void sound(unsigned hz);
void nosound();

// Text screen (before graphics and after close): output to stdout, and wait for one key
// (from the terminal; end of input counts as a key; in scripted mode the script's next key).
void text_print(const char* gb2312_text);
void text_wait_key();

// Ends the program by the safe exit path (test set safe, graphics closed, window gone).
[[noreturn]] void dos_exit(int code);

}   // namespace pc
