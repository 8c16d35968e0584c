// The 4-bit counter of examples/counter4.velmo in Verilog, for
// counter_vvp_bench: clear on RST, count enabled rising clock edges, Q and
// CO 5 ns after the clock, as the bench runs the script part.
//
// Two forms, both run by the benchmark:
//   - the default, as a Verilog engineer writes it: it acts on the rising
//     clock edge and on RST;
//   - with EVERY_INPUT_CHANGE defined, as the script does: it acts on every
//     change of CLK, RST or EN, and drives both outputs each time.
// PERIODS is the number of clock periods the bench runs (100 ns each).
`timescale 1ns/1ps
module counter4(input clk, input rst, input en, output reg [3:0] q, output reg co);
  reg [3:0] count = 0;
  initial begin q = 0; co = 0; end
`ifdef EVERY_INPUT_CHANGE
  reg last_clk = 0;
  always @(clk or rst or en) begin
    if (rst) count = 0;
    else if (clk && !last_clk && en) count = count + 1;
    last_clk = clk;
    q <= #5 count;
    co <= #5 (count == 15) && en;
  end
`else
  always @(posedge clk or posedge rst) begin
    if (rst) count = 0;
    else if (en) count = count + 1;
    q <= #5 count;
    co <= #5 (count == 15) && en;
  end
`endif
endmodule

module bench;
  reg clk = 0, rst = 1, en = 1;
  wire [3:0] q;
  wire co;
  counter4 u1(clk, rst, en, q, co);
  initial #120 rst = 0;
  initial begin #50; forever begin clk = 1; #50 clk = 0; #50; end end
  // 64 bits: the stop time in picoseconds passes 32 bits from about 43,000
  // periods on, and Verilator would wrap a 32-bit delay.
  initial begin #(64'd100 * `PERIODS) $display("q=%0d", q); $finish; end
endmodule
