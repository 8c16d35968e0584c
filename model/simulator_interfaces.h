// The simulator's objects as the model sees them, and the model interfaces
// the simulator calls. Only the operations the model uses are named; every
// other entry of a table is a placeholder, so that each named operation sits
// in the table slot the simulator's binary interface puts it in.
//
// Layout rules these classes keep (the simulator is built by another
// compiler and calls through raw table slots):
//   - no virtual destructors (a destructor would take table slots);
//   - operations are declared in slot order, one table entry each;
//   - IMIXEDMODEL derives from ISPICEMODEL and then IDSIMMODEL and adds
//     nothing, so a model pointer holds the ISPICEMODEL table pointer at
//     offset 0 and the IDSIMMODEL table pointer right after it.
// Digital times are picoseconds, analogue times and values are seconds and
// SI units.
#pragma once

#include <cstdint>

class DigitalPin;
class IDSIMMODEL;

// The placed part. Given to both setup operations.
class PartInstance {
public:
    virtual int unusedSlot0() { return 0; }
    virtual int unusedSlot1() { return 0; }
    // Text of the part property, or null when the part has no such property.
    virtual const char* propertyText(const char* name, int zero) = 0;             // slot 2
    virtual int unusedSlot3() { return 0; }
    virtual int unusedSlot4() { return 0; }
    virtual int unusedSlot5() { return 0; }
    virtual int unusedSlot6() { return 0; }
    virtual int unusedSlot7() { return 0; }
    virtual int unusedSlot8() { return 0; }
    virtual int unusedSlot9() { return 0; }
    virtual int unusedSlot10() { return 0; }
    // Solver node number of an analogue pin; 0 is ground.
    virtual int analogNode(const char* pinName, int zero) = 0;                    // slot 11
    // The digital pin of that name, or null when the part has none.
    virtual DigitalPin* digitalPin(const char* pinName, int zero) = 0;            // slot 12
    // printf-style lines for the simulation log.
    virtual void logMessage(const char* format, ...) = 0;                         // slot 13
    virtual void warningMessage(const char* format, ...) = 0;                     // slot 14
    virtual void errorMessage(const char* format, ...) = 0;                       // slot 15

protected:
    ~PartInstance() = default;
};

// The digital simulator. Given to the digital setup.
class DigitalCircuit {
public:
    // Writes the time-dilation scale into the double the caller preset.
    virtual void systemValue(double* value, int zero) = 0;                        // slot 0
    // Calls `model`'s callback operation with `id` at the absolute time.
    virtual void scheduleCallback(int64_t timePs, IDSIMMODEL* model, int32_t id) = 0;  // slot 1

protected:
    ~DigitalCircuit() = default;
};

// The analogue solver. Given to the analogue setup.
class AnalogCircuit {
public:
    virtual int unusedSlot0() { return 0; }
    virtual int unusedSlot1() { return 0; }
    virtual int unusedSlot2() { return 0; }
    // The right-hand-side entry of a node in the system being loaded.
    virtual double* rhsElement(int node) = 0;                                     // slot 3
    virtual int unusedSlot4() { return 0; }
    virtual int unusedSlot5() { return 0; }
    virtual int unusedSlot6() { return 0; }
    virtual int unusedSlot7() { return 0; }
    virtual int unusedSlot8() { return 0; }
    virtual int unusedSlot9() { return 0; }
    virtual int unusedSlot10() { return 0; }
    // The conductance-matrix entry (row, column) of the system being loaded.
    virtual double* matrixElement(int row, int column) = 0;                       // slot 11
    // Asks the solver to place a timepoint at `time`.
    virtual void requestTimepoint(double time) = 0;                               // slot 12

protected:
    ~AnalogCircuit() = default;
};

// One digital pin of the part.
class DigitalPin {
public:
    virtual int unusedSlot0() { return 0; }
    // State code; its two low bits read 3 = high, 1 = low, else no level.
    virtual int state() = 0;                                                      // slot 1
    virtual int unusedSlot2() { return 0; }
    virtual int unusedSlot3() { return 0; }
    virtual int unusedSlot4() { return 0; }
    virtual int unusedSlot5() { return 0; }
    // The pin has just risen / fallen in the event being served.
    virtual bool isRising() = 0;                                                  // slot 6
    virtual bool isFalling() = 0;                                                 // slot 7
    virtual int unusedSlot8() { return 0; }
    virtual int unusedSlot9() { return 0; }
    virtual int unusedSlot10() { return 0; }
    virtual int unusedSlot11() { return 0; }
    virtual int unusedSlot12() { return 0; }
    virtual int unusedSlot13() { return 0; }
    virtual int unusedSlot14() { return 0; }
    virtual int unusedSlot15() { return 0; }
    virtual int unusedSlot16() { return 0; }
    virtual void driveLevel(int64_t timePs, bool level) = 0;                      // slot 17
    // Drive state codes used by the model: 13 strong low, 15 strong high,
    // 2 floating, 5 weak low, 7 weak high.
    virtual void driveState(int64_t timePs, int state) = 0;                       // slot 18

protected:
    ~DigitalPin() = default;
};

// The analogue model of a part, called by the analogue solver.
class ISPICEMODEL {
public:
    virtual int isAnalogPin(const char* pinName) = 0;                             // slot 0
    virtual void setup(PartInstance* instance, AnalogCircuit* circuit) = 0;       // slot 1
    virtual void runControl(int mode) = 0;                                        // slot 2
    virtual void actuate(double time, int state) = 0;                             // slot 3
    virtual bool indicate(double time, void* data) = 0;                           // slot 4
    virtual void load(double time, int mode, double* solution, double* second) = 0;  // slot 5
    virtual void acLoad(double frequency, double* realRhs, double* imagRhs) = 0;  // slot 6
    virtual void timestepLimit(double time, double* step) = 0;                    // slot 7
    virtual void accept(double time, double* solution) = 0;                       // slot 8

protected:
    ~ISPICEMODEL() = default;
};

// The digital model of a part, called by the digital simulator.
class IDSIMMODEL {
public:
    virtual int isDigitalPin(const char* pinName) = 0;                            // slot 0
    virtual void setup(PartInstance* instance, DigitalCircuit* circuit) = 0;      // slot 1
    virtual void runControl(int mode) = 0;                                        // slot 2
    virtual void actuate(double time, int state) = 0;                             // slot 3
    virtual bool indicate(double time, void* data) = 0;                           // slot 4
    virtual void simulate(int64_t timePs, int mode) = 0;                          // slot 5
    virtual void callback(int64_t timePs, int32_t id) = 0;                        // slot 6

protected:
    ~IDSIMMODEL() = default;
};

class IMIXEDMODEL : public ISPICEMODEL, public IDSIMMODEL {
protected:
    ~IMIXEDMODEL() = default;
};

// The library's two exports, C linkage and the C calling convention.
#if defined(_WIN32)
#define VELMO_EXPORT extern "C" __declspec(dllexport)
#define VELMO_CDECL __cdecl
#else
#define VELMO_EXPORT extern "C" __attribute__((visibility("default")))
#define VELMO_CDECL
#endif

VELMO_EXPORT IMIXEDMODEL* VELMO_CDECL createmixedmodel(const char* device, void* second);
VELMO_EXPORT void VELMO_CDECL deletemixedmodel(IMIXEDMODEL* model);
