// BIOS services: the extended-memory block move, the mouse driver, the printer, and the
// UART behind int 14h and its registers.
#include <cstring>

#include "core_test_support.h"

namespace {

using core_test::CoreTest;

// The six-descriptor table of int 15h AH=87h with source and target filled in.
struct MoveTable {
  uint8_t b[48] = {};
  void set(int d, uint32_t base, uint16_t limit) {
    uint8_t* p = b + 8 * d;
    p[0] = limit & 0xFF;
    p[1] = limit >> 8;
    p[2] = base & 0xFF;
    p[3] = (base >> 8) & 0xFF;
    p[4] = (base >> 16) & 0xFF;
    p[5] = 0x93;
  }
};

bool block_move(uint32_t from, uint32_t to, uint16_t words, uint16_t limit = 0) {
  MoveTable t;
  if (!limit) limit = uint16_t(2 * words);
  t.set(2, from, limit);
  t.set(3, to, limit);
  pc::Regs r;
  r.ax = 0x8700;
  r.cx = words;
  r.es_ptr = t.b;
  pc::int86(0x15, r);
  EXPECT_EQ(r.carry, r.ah() != 0);
  return !r.carry && r.ah() == 0;
}

class Bios : public CoreTest {};

TEST_F(Bios, BlockMoveCarriesWordsBetweenConventionalAndExtendedMemory) {
  uint8_t* conv = pc::conventional_memory();
  const uint32_t buf = 0x5000 * 16 + 0x10;   // segment:offset 5000:0010
  const uint32_t store = 4000001;            // an odd address above 1 MiB
  for (int i = 0; i < 32; ++i) conv[buf + i] = uint8_t(i * 7 + 1);
  ASSERT_TRUE(block_move(buf, store, 16));
  EXPECT_EQ(std::memcmp(pc::extended_memory() + (store - 0x100000), conv + buf, 32), 0);
  std::memset(conv + buf, 0, 32);
  ASSERT_TRUE(block_move(store + 4, buf, 2));   // read part of it back
  EXPECT_EQ(conv[buf], 4 * 7 + 1);
  EXPECT_EQ(conv[buf + 3], 7 * 7 + 1);
  EXPECT_EQ(conv[buf + 4], 0);
  EXPECT_GE(pc::extended_memory_size(), 16u << 20);

  // Failures: AH nonzero and carry, nothing moved.
  const uint32_t top = 0x100000 + pc::extended_memory_size();
  EXPECT_FALSE(block_move(buf, top - 2, 2));     // runs past the end
  EXPECT_FALSE(block_move(0xFFFFE, store, 2));   // straddles the 1 MiB line
  EXPECT_FALSE(block_move(buf, store, 16, 7));   // segment limit too small
  EXPECT_TRUE(block_move(buf, top - 4, 2));      // the last bytes are there
  pc::Regs r;
  r.ax = 0x8700;
  r.cx = 1;
  pc::int86(0x15, r);   // no table
  EXPECT_TRUE(r.carry);
  EXPECT_NE(r.ah(), 0);
}

TEST_F(Bios, MouseDriverKeepsCounterRangesAndShape) {
  pc::Regs r;
  r.ax = 0;
  pc::int86(0x33, r);
  EXPECT_EQ(r.ax, 0xFFFF);   // installed
  const pc::MouseState& m = pc::mouse_state();
  EXPECT_EQ(m.show_count, -1);
  EXPECT_EQ(m.x, 320);
  EXPECT_EQ(m.y, 240);
  auto call = [](uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                 const void* p = nullptr) {
    pc::Regs q;
    q.ax = ax;
    q.bx = bx;
    q.cx = cx;
    q.dx = dx;
    q.es_ptr = p;
    pc::int86(0x33, q);
    return q;
  };
  call(1);
  call(1);   // show stops at 0
  EXPECT_EQ(m.show_count, 0);
  call(2);
  call(2);
  EXPECT_EQ(m.show_count, -2);
  call(1);
  EXPECT_EQ(m.show_count, -1);   // still hidden: one more hide than shows

  call(7, 0, 500, 100);   // x range given backwards
  call(8, 0, 50, 60);
  EXPECT_EQ(m.min_x, 100);
  EXPECT_EQ(m.max_x, 500);
  EXPECT_EQ(m.y, 60);   // the pointer moved into the new range
  call(4, 0, 20, 10);   // move clamps
  pc::mouse_input_buttons(3);
  pc::Regs q = call(3);
  EXPECT_EQ(q.bx, 3);
  EXPECT_EQ(q.cx, 100);
  EXPECT_EQ(q.dx, 50);
  pc::mouse_input_move(639, 479);   // input clamps too
  q = call(3);
  EXPECT_EQ(q.cx, 500);
  EXPECT_EQ(q.dx, 60);

  uint16_t shape[32];
  for (int i = 0; i < 32; ++i) shape[i] = uint16_t(0x1000 + i);
  call(9, 5, 0, 0, shape);
  EXPECT_EQ(m.hot_x, 5);
  EXPECT_EQ(m.hot_y, 0);
  EXPECT_EQ(m.screen_mask[15], 0x100F);
  EXPECT_EQ(m.cursor_mask[0], 0x1010);
  call(0);   // reset: hidden, full range, centre, default arrow
  EXPECT_EQ(m.show_count, -1);
  EXPECT_EQ(m.max_x, 639);
  EXPECT_EQ(m.max_y, 479);
  EXPECT_EQ(m.screen_mask[0], 0x3FFF);
  EXPECT_EQ(m.hot_x, 0);

  pc::core::mouse_reset_state(false);   // --no-mouse: the interrupt does nothing
  q = call(0);
  EXPECT_EQ(q.ax, 0);
  pc::core::mouse_reset_state(true);
}

TEST_F(Bios, PrinterBytesAndDeviceTextShareOneSinkInOrder) {
  std::string path = core_test::work_dir() + "/printer.out";
  std::remove(path.c_str());
  auto int17 = [](uint8_t ah, uint8_t al = 0) {
    pc::Regs r;
    r.ax = uint16_t(ah << 8 | al);
    r.dx = 0;
    pc::int86(0x17, r);
    return r.ah();
  };
  EXPECT_EQ(int17(1), 0x90);
  EXPECT_EQ(int17(2) & 0xF9, 0x90);   // ready
  FILE* prn = pc::dos_open_printer();
  ASSERT_NE(prn, nullptr);
  std::fputs("text\n", prn);   // no translation on the printer device
  int17(0, 0x1B);
  int17(0, 0x2A);
  std::fputs("\r\n", prn);
  pc::set_printer_status(0x08);            // the bench takes the printer offline
  EXPECT_EQ(int17(0, 'X') & 0x01, 0x01);   // time-out: not printed
  pc::set_printer_status(0x90);
  std::fclose(prn);
  pc::core::printer_flush();
  EXPECT_EQ(core_test::read_file(path), "text\n\x1B\x2A\r\n");
  std::string log = core_test::read_file(core_test::work_dir() + "/bench.log");
  EXPECT_NE(log.find("printer bios 2 bytes"), std::string::npos);
}

TEST_F(Bios, UartLatchesDeltaCtsAndTrailingEdgeOfRi) {
  pc::core::uart_reset_for_test(1);
  const uint16_t MSR = 0x3FE, LSR = 0x3FD, DATA = 0x3F8;
  EXPECT_EQ(pc::in_port(MSR), 0x00);
  pc::serial_modem_lines(1, pc::MSR_CTS);   // second pulse rises...
  pc::serial_modem_lines(1, 0);             // ...and falls before anyone looks
  EXPECT_EQ(pc::in_port(MSR), 0x01);        // delta CTS, latched; CTS itself low
  EXPECT_EQ(pc::in_port(MSR), 0x00);        // cleared by the read
  pc::serial_modem_lines(1, pc::MSR_CTS);
  EXPECT_EQ(pc::in_port(MSR), pc::MSR_CTS | 0x01);
  pc::serial_modem_lines(1, pc::MSR_CTS | pc::MSR_RI);   // RI rising: no delta
  EXPECT_EQ(pc::in_port(MSR), pc::MSR_CTS | pc::MSR_RI);
  pc::serial_modem_lines(1, pc::MSR_CTS);   // RI falling: the trailing edge
  EXPECT_EQ(pc::in_port(MSR), pc::MSR_CTS | 0x04);
  EXPECT_EQ(pc::in_port(MSR), pc::MSR_CTS);
  EXPECT_EQ(pc::in_port(0x2FE), 0x00);   // COM2 saw nothing

  // Data: line status bit 0 while bytes wait; int 14h set-up empties the queue.
  EXPECT_EQ(pc::in_port(LSR) & 0x61, 0x60);
  for (char c : std::string("A12")) pc::serial_receive(1, uint8_t(c));
  EXPECT_EQ(pc::in_port(LSR) & 0x01, 0x01);
  EXPECT_EQ(pc::in_port(DATA), 'A');
  EXPECT_EQ(pc::in_port(DATA), '1');
  pc::Regs r;
  r.ax = 0x00E3;   // 9600 baud, no parity, one stop bit, eight data bits
  r.dx = 0;
  pc::int86(0x14, r);
  EXPECT_EQ(r.ah() & 0x61, 0x60);
  EXPECT_EQ(pc::in_port(LSR) & 0x01, 0x00);
  EXPECT_EQ(pc::in_port(0x3FB), 0x03);   // line control as set up
}

}   // namespace
