// The script the compile and language-server benchmarks read: a mix of
// the statements part authors write, as long as asked.
#pragma once

#include <string>

namespace velmo::benchmarks {

// About `lines` lines: declarations first, then handlers full of
// assignments, IF / WHILE / FOR, PRINT and timers.
inline std::string generatedScript(int lines) {
    std::string s =
        "PIN CLK, RST, D[8], Q[8]\n"
        "INT COUNT, I, J, TABLE[64]\n"
        "FLOAT LEVEL = 2.5, GAIN = 1.5k\n"
        "STRING NAME = \"part\"\n"
        "BOOL READY\n"
        "ON BOOT\n"
        "  COUNT = 0 : READY = FALSE\n"
        "  TIMER 1 AFTER 10us EVERY 1ms\n"
        "ENDON\n";
    int written = 9;
    for (int block = 0; written < lines; ++block) {
        const std::string n = std::to_string(block);
        s += "ON EVENT EI_INPUT\n"
             "  ' block " + n + "\n"
             "  IF CLK = POSEDGE AND RST = 0 THEN\n"
             "    COUNT = (COUNT + " + n + ") MOD 256\n"
             "    Q[COUNT % 8] = D[" + std::to_string(block % 8) + "] AFTER 5ns\n"
             "  ELSEIF RST THEN\n"
             "    COUNT = 0 : LEVEL = LEVEL * 0.5 + GAIN / 1e3\n"
             "  ELSE\n"
             "    READY = NOT READY\n"
             "  ENDIF\n"
             "  FOR I = 0 TO 7 STEP 1\n"
             "    TABLE[I + " + std::to_string(block % 32) + "] = MAX(TABLE[I], ABS(I - COUNT) << 2)\n"
             "  NEXT I\n"
             "  J = 0\n"
             "  WHILE J < 4 AND TABLE[J] <> 0\n"
             "    J = J + 1\n"
             "  WEND\n"
             "  PRINT \"count \"; COUNT; \" level \"; LEVEL, NAME\n"
             "ENDON\n";
        written += 19;
    }
    return s;
}

}  // namespace velmo::benchmarks
