// Compiles one script through the installed engine and checks what it
// reports: a clean script's pins, and a broken script's first error.
#include <iostream>
#include <string>

#include <velmo/engine.h>

int main() {
    velmo::Engine engine;
    std::string message;
    if (!engine.compile("PIN CLK, Q[2]\nON EVENT EI_INPUT\n  Q = 3\nENDON\n", message)) {
        std::cerr << "clean script failed to compile: " << message << '\n';
        return 1;
    }
    if (engine.pinNames().size() != 3 || engine.pinNames()[2] != "Q1") {
        std::cerr << "unexpected pin list\n";
        return 1;
    }
    if (engine.compile("PIN A\nB = 1\n", message) ||
        message != "line 2: unknown statement or undeclared variable B") {
        std::cerr << "unexpected compile result: " << message << '\n';
        return 1;
    }
    std::cout << "installed velmo engine: ok\n";
    return 0;
}
