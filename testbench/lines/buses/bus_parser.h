// Readers of the bus master lines of a bench file (rows of the parser's
// command table):
//   .i2cmaster NAME SDA SCL [RATE=100k] [TIMEOUT=1m]
//   .i2c       NAME TIME write|read ADDR ... [write|read ADDR ...]...
//   .spimaster NAME CS SCK MOSI MISO [MODE=0] [BITS=8] [RATE=1MEG]
//              [ORDER=MSB|LSB] [CS=LOW|HIGH]
//   .spi       NAME TIME MOSI [HEX...] [MISO [HEX...]]
//   .uartport  NAME [TX=NET] [RX=NET] [BAUD=9600] [BITS=8] [PARITY=N|E|O]
//              [STOP=1|2]
//   .uart      NAME TIME "text" | [HEX...] ...
//   .uart      NAME EXPECT "text" | [HEX...] ... [FROM=T] [TO=T]
// docs/bench.md describes each one.
#pragma once

#include "testbench/file/bench_file.h"
#include "testbench/file/bench_line.h"

namespace velmo::testbench {

bool readI2cMaster(BenchLine& line, BenchFile& bench);
bool readI2cTransaction(BenchLine& line, BenchFile& bench);
bool readSpiMaster(BenchLine& line, BenchFile& bench);
bool readSpiTransfer(BenchLine& line, BenchFile& bench);
bool readUartPort(BenchLine& line, BenchFile& bench);
bool readUartLine(BenchLine& line, BenchFile& bench);

}  // namespace velmo::testbench
