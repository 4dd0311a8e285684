// The virtual PC: everything a program of the system calls instead of DOS, the BIOS, the
// hardware and the graphics kernel.
#pragma once
#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/gfx.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/platform.h"
#include "pc/ports.h"
#include "pc/serial.h"
