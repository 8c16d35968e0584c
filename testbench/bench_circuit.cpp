/*
 * Turns a parsed bench into a circuit ready to run, with its nets, drivers, parts, stimuli,
 * measures and checks placed in one BenchCircuit. The order of steps in build() matters: buses are
 * known before stimuli look them up, and checks come after the lines that make nets, because a
 * check looks names up and makes none. A net comes into being the first time a line names it. The
 * first mistake ends the build with the error filled in and the circuit left partly filled, while
 * lesser doubts go to the circuit's warnings.
 */
#include "testbench/bench_circuit.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_map>

#include "testbench/bench_codes.h"
#include "testbench/bench_run.h"
#include "testbench/bus_masters.h"
#include "testbench/nearest_name.h"
#include "testbench/drive_fights.h"
#include "testbench/timing_checks.h"
#include "testbench/part_script.h"
#include "testbench/stimuli.h"
#include "velmo/script_text.h"

namespace velmo::testbench {

namespace {

// The separator is left out while the result is still empty, so "A" and "B" give "A, B" and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// Serves one call of build(): the name maps, the clock count and the set of seen .control lines
// only grow and are not reset. It holds references to what it is given, so all of that must
// outlive it.
class Builder {
public:
    Builder(const BenchFile& bench, const ModelLibrary& library, PartObserver& observer, BenchCircuit& circuit,
            Diagnostic& error)
        : bench_(bench), library_(library), observer_(observer), c_(circuit), error_(error) {}

    bool build() {
        // Set before any driver is placed. The NoConflict checks are later handed this same
        // c_.fights, so the kernel and the checks share one record.
        c_.kernel.observeFights(&c_.fights);
        // A purely digital bench skips this, and the analogue side is then not made at all unless
        // a bridge, a NODE pin or an analogue check asks for it later.
        if (!bench_.analogue.empty() || !bench_.bridges.empty() || bench_.opLine != 0 || bench_.ac.line != 0)
            if (!analogue().addElements(bench_, error_)) return false;
        for (const BusLine& bus : bench_.buses) {
            std::vector<NetId> nets;
            for (const std::string& n : bus.nets) nets.push_back(net(n));
            buses_[lower(bus.name)] = {bus.name, nets};
        }
        // By name, so a bench of many parts, pins and settings builds in
        // time proportional to its size; only the pin-drive lines ask.
        if (!bench_.pinModes.empty())
            for (const PartLine& part : bench_.parts) {
                // The lookup makes an entry even for a part with no pins, which lets knownPin()
                // tell an unknown part from a known part that lacks the pin.
                std::set<std::string>& pins = partPins_[lower(part.name)];
                for (const PartLine::Pin& q : part.pins) pins.insert(canonicalPinName(q.pin));
            }
        for (const PinModeLine& m : bench_.pinModes) {
            if (!knownPin(m.line, m.part, m.pin)) return false;
            // emplace leaves an existing entry alone, which is what makes the first line for a pin
            // win over later ones. The pointer goes into bench_, which stays unchanged during the
            // build.
            pinModes_.emplace(std::make_pair(lower(m.part), canonicalPinName(m.pin)), &m);
        }
        // Grouped before the parts are placed, because placePart() takes its settings from here.
        // The lines keep their bench order within a part.
        for (const ControlLine& c : bench_.controls) controlsOf_[lower(c.part)].push_back(&c);
        for (const PartLine& part : bench_.parts)
            if (!placePart(part)) return false;
        // Each part marks the .control lines that name it, so a line still unmarked here names a
        // part that does not exist. A wrong CONTROL name on a real part has already failed in
        // placePart().
        for (const ControlLine& control : bench_.controls)
            if (controlsSeen_.count(&control) == 0) return noPart(control.line, control.part);
        for (const StimulusLine& s : bench_.stimuli)
            if (!placeStimulusLine(s)) return false;
        for (const PullLine& p : bench_.pulls) {
            const std::string owner =
                std::string(p.level == Level::High ? ".pullup" : ".pulldown") + " on line " + std::to_string(p.line);
            benchLineDrives(net(p.net), p.line, owner, Strength::Weak, p.level);
            placePull(c_.kernel, net(p.net), p.level, owner);
        }
        for (const BridgeLine& b : bench_.bridges) {
            const NetId n = net(b.net);
            const std::string owner = ".adc on line " + std::to_string(b.line);
            // Only a bridge towards the digital side drives the net, so only that one gets a
            // driver and is compared with other bench drivers. The other direction passes -1 for
            // no driver.
            if (!b.toAnalogue) benchLineDrives(n, b.line, owner, Strength::Strong, Level::Undefined);
            const DriverId driver = b.toAnalogue ? -1 : c_.kernel.addDriver(n, owner);
            analogue().addBridge(b, n, driver);
        }
        if (!bench_.measures.empty()) {
            // Asked only after elements, parts and bridges are placed, since each of them may be
            // what makes c_.analogue. A tranLine of 0 means that the bench has no .tran. The
            // measures must in turn be attached before the checks, which ask them for names.
            if (!c_.analogue || bench_.tranLine == 0)
                return fail(bench_.measures.front().line,
                            ".meas tran measures the analogue transient; the bench has no analogue elements or no .tran",
                            bench_code::kBadCheck);
            c_.measures = std::make_unique<BenchMeasures>();
            if (!c_.measures->attach(bench_, *c_.analogue, error_)) return false;
        }
        for (const CheckLine& check : bench_.checks)
            if (!placeCheck(check)) return false;
        // The function passed captures this Builder, which is gone once buildCircuit() returns, so
        // it may be called only during this call. It can name new nets, so the step comes before
        // listSignals().
        placeBusMasters(bench_, [this](const std::string& name) { return net(name); }, observer_, c_);
        if (c_.wantSignals) listSignals();
        // The size is taken before the loop below adds to the list, so it is the index of the
        // first analogue signal.
        if (c_.analogue) {
            // The analogue nodes, as real variables.
            c_.analogue->showInVcd(c_.signals.size());
            const analogue::Circuit& a = c_.analogue->circuit();
            for (int n = 1; n <= a.nodeCount(); ++n) c_.signals.push_back({"analogue", a.nodeName(n), {}, -1, true});
        }
        return true;
    }

private:
    struct Bus {
        std::string name;
        std::vector<NetId> nets;   // most significant first
    };

    // Returns false in every case, so a caller can write "return fail(...)". It clears the whole
    // error first, so notes must be added after the call, as placePart() does.
    bool fail(int line, const std::string& message, const char* code = bench_code::kBadLine) {
        error_ = Diagnostic{};
        error_.file = bench_.path;
        error_.line = line;
        error_.text = message;
        error_.code = code;
        return false;
    }

    // The numbers the part reads at its boot, read here as it will read
    // them, so that a bad one stops the bench at its line, before the run.
    bool propertiesAreNumbers(const PartLine& line, const std::map<std::string, std::string>& properties,
                              const PartScript& script) {
        // The keys of `properties` are upper case, so the script's name is raised before the
        // lookup. A property that is absent, empty or starts with '<' is passed over; any other
        // value must read as a number.
        for (const std::string& name : script.numberProperties) {
            const auto found = properties.find(upper(name));
            if (found == properties.end() || found->second.empty() || found->second[0] == '<') continue;
            double value = 0;
            if (!readPropertyNumber(found->second, PropertyNumber::Variable, value))
                return fail(line.line,
                            line.name + ": property " + name + " has a bad value '" + logSafeText(found->second) + "'",
                            bench_code::kBadProperty);
        }
        return true;
    }

    // Made on first use, so a null c_.analogue means that nothing analogue has been placed so far.
    // Code that must not create it tests the pointer instead of calling this.
    AnalogueBench& analogue() {
        if (!c_.analogue) c_.analogue = std::make_unique<AnalogueBench>(c_.kernel);
        return *c_.analogue;
    }

    // Finds a net or makes it. Case does not matter and the first spelling is the one kept: CLK
    // followed by clk is one net, shown as CLK. Since an unknown name makes a new net, lookups
    // that must fail on one go through target().
    NetId net(const std::string& name) {
        const std::string key = lower(name);
        const auto found = nets_.find(key);
        if (found != nets_.end()) return found->second;
        const NetId id = c_.kernel.addNet(name);
        nets_[key] = id;
        netOrder_.push_back(id);
        return id;
    }

    // A net or bus the bench already has; false when there is none.
    bool target(const std::string& name, CheckTarget& t) {
        // Buses are asked first, so a bus hides a net of the same name. Either way the target
        // carries the name as it was first written, not as this line spells it.
        const auto bus = buses_.find(lower(name));
        if (bus != buses_.end()) {
            t = {bus->second.name, bus->second.nets};
            return true;
        }
        const auto found = nets_.find(lower(name));
        if (found == nets_.end()) return false;
        t = {c_.kernel.netName(found->second), {found->second}};
        return true;
    }

    // Works only once partPins_ is filled, which build() does just for benches with pin-drive
    // lines. Without that, each part would be reported as unknown.
    bool knownPin(int line, const std::string& part, const std::string& pin) {
        const auto p = partPins_.find(lower(part));
        if (p == partPins_.end()) return noPart(line, part);
        if (p->second.count(canonicalPinName(pin)) != 0) return true;
        return fail(line, part + " has no pin " + pin + " on its part line" +
                              didYouMean(canonicalPinName(pin), {p->second.begin(), p->second.end()}),
                    bench_code::kUnknownName);
    }

    bool noPart(int line, const std::string& part) {
        std::vector<std::string> names;
        for (const PartLine& p : bench_.parts) names.push_back(p.name);
        return fail(line, "no part named " + part + didYouMean(part, names), bench_code::kUnknownName);
    }

    // Every net and bus name, for a name that is none of them.
    std::vector<std::string> targetNames() const {
        std::vector<std::string> names;
        for (NetId n : netOrder_) names.push_back(c_.kernel.netName(n));
        for (const auto& entry : buses_) names.push_back(entry.second.name);
        return names;
    }

    // Two bench lines driving one net at one strength fight wherever they
    // disagree: said once per net, before the run, naming both. `level`
    // is the pull's, or Undefined for a line whose level changes; two
    // pulls the same way agree.
    void benchLineDrives(NetId n, int lineNumber, const std::string& owner, Strength strength, Level level) {
        // The strength is part of the key, so a weak pull and a strong clock on one net have
        // separate entries and raise no warning. A new entry is recognised by its empty owner, so
        // callers must pass an owner that is not empty.
        BenchDriver& first = benchDrivers_[std::make_pair(n, static_cast<int>(strength))];
        if (first.owner.empty()) {
            first = {owner, level, false};
            return;
        }
        // Each line is compared with the first driver only. A .pullup followed by another .pullup
        // agrees and stays silent; a .pulldown after them differs from the first and warns;
        // further lines on that net then say nothing. Undefined counts as a disagreement even with
        // itself.
        if (first.warned || (level != Level::Undefined && level == first.level)) return;
        first.warned = true;
        Diagnostic w;
        w.id = DiagnosticId::CompileWarning;
        w.file = bench_.path;
        w.line = lineNumber;
        w.code = bench_code::kDriversFight;
        w.text = c_.kernel.netName(n) + " is driven by " + first.owner + " and " + owner + "; where they disagree it is x";
        c_.warnings.push_back(std::move(w));
    }

    // Parts of one script and the same properties share what the script
    // says: a bench of many such parts reads and compiles it once.
    struct KnownScript {
        PartScript script;
        std::shared_ptr<const PartProperties> properties;   // the script's, for every part of it
        // Canonical names: NODEs, pins (CONTROL bus pins apart), CONTROL bus pins.
        std::set<std::string> nodes, pins, controlPins;
    };
    // Returns null with `why` filled in when the script does not load. Otherwise the pointer goes
    // into scripts_, a std::map, whose entries stay in place as others are added, so it remains
    // good for the rest of the build.
    const KnownScript* partScript(const std::string& file, const std::map<std::string, std::string>& properties,
                                  Diagnostic& why) {
        std::string key = file;
        // The map is sorted by name, so C=2 R=1 and R=1 C=2 give the same key. The zero characters
        // keep the file and the pairs from running into each other.
        for (const auto& [name, value] : properties) key += '\0' + name + '=' + value;
        const auto known = scripts_.find(key);
        if (known != scripts_.end()) return &known->second;
        KnownScript loaded;
        if (!loadPartScript(file, properties, loaded.script, why)) return nullptr;
        // Held by a shared pointer because the parts go on using it after this Builder and its
        // scripts_ are gone.
        loaded.properties = std::make_shared<const PartProperties>(loaded.script.properties);
        for (const std::string& n : loaded.script.nodes) loaded.nodes.insert(canonicalPinName(n));
        for (const std::string& p : loaded.script.pins) loaded.pins.insert(canonicalPinName(p));
        // A control bus A with 2 pins gives CTLA0 and CTLA1. placePart() builds the names of the
        // pins it drives in the same way, so the two must change together.
        for (const ScriptInterface::Control& control : loaded.script.controls)
            for (int i = 0; i < control.pinCount; ++i)
                loaded.controlPins.insert(std::string("CTL") + control.bus + std::to_string(i));
        return &scripts_.emplace(std::move(key), std::move(loaded)).first->second;
    }

    // The first .opendrain / .opensource line that names the pin.
    PinDrive pinMode(const PartLine& part, const std::string& pin) const {
        // Pins no line mentions are push-pull. The early return spares benches without pin-drive
        // lines the building of a key for each pin.
        if (pinModes_.empty()) return PinDrive::PushPull;
        const auto m = pinModes_.find(std::make_pair(lower(part.name), canonicalPinName(pin)));
        if (m == pinModes_.end()) return PinDrive::PushPull;
        return m->second->openSource ? PinDrive::OpenSource : PinDrive::OpenDrain;
    }

    // Matches the part line against the script in both directions before it names a net or makes
    // the part: each pin on the line must be known to the script, and each script pin must be on
    // the line. Then follow the setup, the CONTROL nets and their settings, and last the part
    // itself with its analogue nodes.
    bool placePart(const PartLine& line) {
        std::map<std::string, std::string> properties;
        // Names that differ only in case are one property, and the later one on the line wins.
        for (const auto& [key, value] : line.properties) properties[upper(key)] = value;
        Diagnostic why;
        const KnownScript* known = partScript(line.scriptPath, properties, why);
        if (known == nullptr) {
            // A script's own error keeps its own file and line; an HDL
            // property's script has its lines only.
            if (!why.file.empty()) {
                error_ = std::move(why);
                return false;
            }
            const std::string where = why.line >= 0 ? "line " + std::to_string(why.line) + " of its HDL script: " : "";
            const std::vector<DiagnosticNote> notes = why.notes;
            fail(line.line, line.name + ": " + where + why.text, why.code.c_str());
            // These go in after fail(), which has just cleared error_. Each note is placed at the
            // part's line in the bench, and the script's own line number is kept in its text.
            for (const DiagnosticNote& n : notes)
                error_.notes.push_back({bench_.path, line.line, -1, "line " + std::to_string(n.line) + " of its HDL "
                                                                    "script: " + n.text});
            return false;
        }
        const PartScript& script = known->script;
        if (!propertiesAreNumbers(line, properties, script)) return false;
        // NODE pins go on analogue nodes, the rest on nets.
        std::vector<PartLine::Pin> nodePins, netPins;
        std::vector<std::string> netPinNames;   // canonical, of netPins
        std::set<std::string> nodesConnected;
        for (const PartLine::Pin& p : line.pins) {
            std::string canonical = canonicalPinName(p.pin);
            const bool isNode = known->nodes.count(canonical) != 0;
            if (isNode) {
                nodesConnected.insert(std::move(canonical));
                nodePins.push_back(p);
            } else {
                // The two lists grow together, so index i means the same pin in both, once in
                // canonical form and once as written.
                netPinNames.push_back(std::move(canonical));
                netPins.push_back(p);
            }
        }
        for (const std::string& n : script.nodes)
            if (nodesConnected.count(canonicalPinName(n)) == 0)
                return fail(line.line, line.name + ": script NODE " + n + " is not connected; name it on the part "
                                           "line, e.g. " + n + "=" + lower(n) + " (an analogue node)");

        // Every pin the script uses must be on the part line, and every pin
        // on the line must be one the script uses.
        std::set<std::string> linePins;
        for (size_t i = 0; i < netPins.size(); ++i) {
            const PartLine::Pin& p = netPins[i];
            const std::string& canonical = netPinNames[i];
            // Comes before the unknown-pin test because CONTROL pins are not in known->pins; the
            // other way round they would be reported as pins the script does not have.
            if (known->controlPins.count(canonical) != 0)
                return fail(line.line, line.name + ": " + p.pin + " is a CONTROL bus pin; the bench drives it, "
                                           "set the CONTROL with .control");
            if (known->pins.count(canonical) == 0)
                return fail(line.line, line.name + ": the script has no pin " + p.pin +
                                           didYouMean(canonical, script.pins) + " (its pins: " + joined(script.pins) +
                                           ")",
                            bench_code::kBadPart);
            // The canonical name is what is inserted, so two spellings of one pin count as
            // connecting it twice.
            if (!linePins.insert(canonical).second)
                return fail(line.line, line.name + ": pin " + p.pin + " is connected twice");
        }
        if (linePins.size() != known->pins.size())   // the line's are all the script's: some are missing
            for (const std::string& p : script.pins)
                if (linePins.count(canonicalPinName(p)) == 0)
                    return fail(line.line, line.name + ": script pin " + p + " is not connected; name it on the part "
                                               "line, e.g. " + p + "=" + lower(p) + " (see velmo check --interface)");
        for (const auto& entry : properties) {
            // A named variable: clang 14 cannot capture a structured binding.
            const std::string& key = entry.first;
            const bool read = std::find_if(script.propertiesRead.begin(), script.propertiesRead.end(),
                                           [&](const std::string& n) { return upper(n) == key; }) !=
                              script.propertiesRead.end();
            // Only a warning, so the build goes on. Names that isModelProperty() accepts are left
            // out, since the script is not expected to be the one reading them.
            if (!read && !isModelProperty(key)) {
                Diagnostic w;
                w.id = DiagnosticId::CompileWarning;
                w.code = bench_code::kUnreadProperty;
                w.file = bench_.path;
                w.line = line.line;
                w.text = line.name + ": the script reads no property " + key + didYouMean(key, script.propertiesRead) +
                         (script.propertiesRead.empty() ? " (it reads none)"
                                                        : " (it reads " + joined(script.propertiesRead) + ")");
                c_.warnings.push_back(std::move(w));
            }
        }

        PartSetup setup;
        setup.name = line.name;
        setup.scriptFile = line.scriptPath;
        setup.benchLine = line.line;
        setup.properties = known->properties;
        setup.tdScale = bench_.tdScale;
        setup.pins.reserve(netPins.size());
        // This is where the part's nets are first named, in the order of the pins on its line, and
        // that order is the one listSignals() shows them in.
        for (const PartLine::Pin& p : netPins) setup.pins.push_back({p.pin, net(p.net), pinMode(line, p.pin)});
        setup.analoguePins = script.nodes;

        // CONTROL buses: nets of their own, driven with the settings.
        struct ControlBus {
            std::vector<NetId> bits;
            std::vector<ControlSetting> settings;
            std::string owner;
        };
        std::vector<ControlBus> controlBuses;
        for (const ScriptInterface::Control& control : script.controls) {
            ControlBus bus;
            bus.owner = line.name + "." + control.name;
            for (int i = 0; i < control.pinCount; ++i) {
                const std::string pin = std::string("CTL") + control.bus + std::to_string(i);
                // Added straight to the kernel and not through net(), so the net is in neither
                // nets_ nor netOrder_. A check cannot find it by name, and it is not listed among
                // the bench signals.
                const NetId id = c_.kernel.addNet(line.name + "." + pin);
                bus.bits.push_back(id);
                setup.pins.push_back({pin, id, PinDrive::PushPull});
            }
            auto code = [&](double v) { return controlCode(v, control.minValue, control.maxValue, control.pinCount); };
            bool setAtZero = false;
            std::vector<const ControlLine*> lines;
            for (const ControlLine* c : controlsOf_[lower(line.name)])
                if (sameName(c->control, control.name)) lines.push_back(c);
            for (const ControlLine* c : lines) {
                // The smaller and larger of the two are taken because a script may declare MIN
                // above MAX. With MIN 10 and MAX 0, a value of 5 is accepted and 12 is refused.
                if (c->value < std::min(control.minValue, control.maxValue) ||
                    c->value > std::max(control.minValue, control.maxValue))
                    return fail(c->line, line.name + " " + control.name + " = " + scriptNumberText(c->value) +
                                             " is outside MIN " + control.min + " .. MAX " + control.max);
                setAtZero = setAtZero || c->at == 0;
            }
            // The start value the script declares, unless the bench sets one at 0.
            if (!setAtZero) bus.settings.push_back({0, code(control.startValue)});
            std::vector<const ControlLine*> ordered = lines;
            // A stable sort keeps bench order among settings at the same time. Lines at 5, 0 and 5
            // become 0, then the first 5, then the second 5.
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const ControlLine* a, const ControlLine* b) { return a->at < b->at; });
            for (const ControlLine* c : ordered) bus.settings.push_back({c->at, code(c->value)});
            controlBuses.push_back(std::move(bus));
        }
        static const std::vector<const ControlLine*> none;
        const auto settings = controlsOf_.find(lower(line.name));
        // A second pass over all the part's .control lines, since the loop above picks out only
        // those matching a declared CONTROL. It marks each as seen for the test in build() and
        // stops at one whose name the script does not declare. The empty list stands in for a part
        // without any.
        for (const ControlLine* setting : settings == controlsOf_.end() ? none : settings->second) {
            const ControlLine& c = *setting;
            controlsSeen_.insert(&c);
            const bool declared =
                std::any_of(script.controls.begin(), script.controls.end(),
                            [&](const ScriptInterface::Control& r) { return sameName(r.name, c.control); });
            if (!declared) {
                std::vector<std::string> names;
                for (const ScriptInterface::Control& r : script.controls) names.push_back(r.name);
                return fail(c.line, line.name + " has no CONTROL " + c.control +
                                        (names.empty() ? std::string(" (its script declares none)")
                                                       : " (its CONTROLs: " + joined(names) + ")"));
            }
        }

        // The setup is moved away here, so what follows reads from `script` and `line` instead.
        auto part = std::make_unique<BenchPart>(library_, c_.kernel, std::move(setup), observer_);
        part->order = line.line;
        if (part->model() == nullptr) return fail(line.line, line.name + ": the library made no model (out of memory?)");
        for (const ControlBus& bus : controlBuses) placeControl(c_.kernel, bus.bits, bus.settings, bus.owner);
        if (!nodePins.empty()) {
            // The map is filled before addPart(), so the part already knows its nodes when it
            // joins the analogue side.
            for (const PartLine::Pin& p : nodePins) part->analogueNodes[canonicalPinName(p.pin)] = analogue().node(p.net);
            analogue().addPart(*part);
            // A SENSE element's current is read as I(PART.A).
            auto nodeOf = [&](const std::string& n) {
                const auto found = part->analogueNodes.find(canonicalPinName(n));
                return n.empty() || found == part->analogueNodes.end() ? 0 : found->second;
            };
            for (const auto& [a, b] : script.senses) analogue().addSense(line.name + "." + a, nodeOf(a), nodeOf(b));
        }
        // Parts are added in the order of bench_.parts, one for each line. listSignals() pairs the
        // two lists by index and depends on this.
        c_.parts.push_back(std::move(part));
        return true;
    }

    bool placeStimulusLine(const StimulusLine& s) {
        std::vector<NetId> nets;
        const auto bus = buses_.find(lower(s.target));
        if (bus != buses_.end()) {
            if (s.kind == StimulusLine::Kind::Clock || s.kind == StimulusLine::Kind::Pulse)
                return fail(s.line, s.target + " is a bus; a clock or pulse drives one net");
            nets = bus->second.nets;
        } else {
            // A name that is not a bus is taken as a net and made if it is new, so a stimulus may
            // be the first line to name it.
            nets.push_back(net(s.target));
        }
        // Comes before the width test to give the plainer message: 5 on a single net is refused
        // here. A value with x or z bits goes on to the width test.
        if (nets.size() == 1)
            for (const auto& [at, value] : s.steps)
                if (value.bits > 1 && value.undefinedBits == 0 && value.floatingBits == 0)
                    return fail(s.line, s.target + " is one net: its values are 0, 1, x or z (declare a .bus for numbers)");
        // Shifting a 64-bit number by 64 is undefined, so 64 nets or more take all ones directly.
        // Four nets give 15: the value 15 passes, while 16 has a bit outside the limit and is
        // refused.
        const uint64_t limit = nets.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << nets.size()) - 1;
        for (const auto& [at, value] : s.steps)
            if ((value.bits & ~limit) != 0)
                return fail(s.line, "the value " + std::to_string(value.bits) + " does not fit in the " +
                                        std::to_string(nets.size()) + " nets of " + s.target);
        if (s.kind == StimulusLine::Kind::Clock && !withinClockBudget(s)) return false;
        // Indexed by the number of s.kind, so the order here must follow StimulusLine::Kind.
        static const char* const kinds[] = {".level", ".clock", ".pattern", ".pulse"};
        const std::string owner = kinds[static_cast<int>(s.kind)] + std::string(" on line ") + std::to_string(s.line);
        // Open-drain and open-source lines share a net by design.
        if (s.drive == StimulusDrive::Strong || s.drive == StimulusDrive::Weak)
            for (NetId n : nets)
                benchLineDrives(n, s.line, owner, s.drive == StimulusDrive::Strong ? Strength::Strong : Strength::Weak,
                                Level::Undefined);
        auto element = placeStimulus(c_.kernel, s, nets, owner);
        // placeStimulus() may hand back nothing. What it does hand back is kept in the circuit,
        // since `element` itself ends with this call.
        if (element) c_.elements.push_back(std::move(element));
        return true;
    }

    // A clock asked to tick billions of times would hold the run for hours:
    // the clocks of a bench change at most kMaxClockEdges times in all.
    bool withinClockBudget(const StimulusLine& s) {
        if (s.delay > bench_.stop) return true;
        // With a stop of 1000, a delay of 100 and a period of 50 this is 900 / 50 + 1 = 19
        // periods. A COUNT of 5 lowers it to 5, and a negative count means no limit. A clock that
        // starts after the stop time has already returned and counts for nothing.
        uint64_t periods = static_cast<uint64_t>((bench_.stop - s.delay) / s.period) + 1;
        if (s.count >= 0 && static_cast<uint64_t>(s.count) < periods) periods = static_cast<uint64_t>(s.count);
        clockPeriods_ += periods;
        // A period is two changes, so the limit is 50,000,000 periods over all clocks together.
        // Two clocks of 30,000,000 each show it: the first passes, the second brings the sum to
        // 60,000,000 and fails, with its own changes named in the message.
        if (clockPeriods_ <= kMaxClockEdges / 2) return true;
        static_assert(kMaxClockEdges == 100000000, "the message below names the limit");
        return fail(s.line, "this clock changes " + std::to_string(2 * periods) + " times up to the stop time, and a "
                            "bench's clocks may change at most 100,000,000 times in all; give it a longer period or "
                            "a COUNT, or shorten .tran");
    }

    // A check that looks past the stop time could only report that the
    // run stopped: the bench is wrong, not the part.
    bool withinRun(const CheckLine& check) {
        if (bench_.tranLine == 0) return true;
        // Stays at -1 for a check that names no time of its own.
        Picoseconds last = -1;
        switch (check.kind) {
        case CheckLine::Kind::Value:
        case CheckLine::Kind::Analogue:
        case CheckLine::Kind::Crossing: last = check.at; break;
        case CheckLine::Kind::Defined:
        case CheckLine::Kind::Edges:
        case CheckLine::Kind::Timing:
        case CheckLine::Kind::Minimum:
        // A window left open at the end is judged by its start. With a stop of 1000, a window from
        // 200 with no end passes, and one from 200 to 1500 is refused.
        case CheckLine::Kind::Maximum: last = check.to == kEndOfTime ? check.from : check.to; break;
        case CheckLine::Kind::Log: last = check.when == CheckLine::When::Any ? -1 : check.time; break;
        case CheckLine::Kind::NoConflict:
        case CheckLine::Kind::Measure: break;   // of the whole run
        }
        if (last <= bench_.stop) return true;
        return fail(check.line, "the check looks at " + formatTime(last) + ", after the stop time " +
                                    formatTime(bench_.stop) + " of .tran on line " + std::to_string(bench_.tranLine),
                    bench_code::kBadCheck);
    }

    bool placeCheck(const CheckLine& check) {
        if (!withinRun(check)) return false;
        // fail() returns false, so the result is true only when the name was found, and otherwise
        // the error is already set. The list of all names is gathered only on that failing path.
        auto targetOf = [&](const std::string& name, CheckTarget& t) {
            return target(name, t) ||
                   fail(check.line, "no net or bus named " + name + " in the bench" + didYouMean(name, targetNames()),
                        bench_code::kUnknownName);
        };
        switch (check.kind) {
        case CheckLine::Kind::Value: {
            std::vector<CheckTarget> targets;
            for (const auto& [name, value] : check.values) {
                CheckTarget t;
                if (!targetOf(name, t)) return false;
                const uint64_t limit = t.nets.size() >= 64 ? ~uint64_t{0} : (uint64_t{1} << t.nets.size()) - 1;
                if ((value.bits & ~limit) != 0)
                    return fail(check.line, "the value " + std::to_string(value.bits) + " does not fit in " + name);
                targets.push_back(std::move(t));
            }
            c_.checks.push_back(makeValueCheck(c_.kernel, check, std::move(targets)));
            return true;
        }
        case CheckLine::Kind::Defined: {
            std::vector<CheckTarget> targets;
            for (const std::string& name : check.nets) {
                CheckTarget t;
                if (!targetOf(name, t)) return false;
                targets.push_back(std::move(t));
            }
            c_.checks.push_back(makeDefinedCheck(c_.kernel, check, std::move(targets), bench_.stop));
            return true;
        }
        case CheckLine::Kind::NoConflict: {
            std::vector<CheckTarget> targets;
            for (const std::string& name : check.nets) {
                CheckTarget t;
                if (!targetOf(name, t)) return false;
                targets.push_back(std::move(t));
            }
            c_.checks.push_back(makeNoConflictCheck(c_.kernel, c_.fights, check, std::move(targets)));
            return true;
        }
        case CheckLine::Kind::Timing: {
            std::vector<CheckTarget> targets;
            for (const std::string& name : check.nets) {
                CheckTarget t;
                if (!targetOf(name, t)) return false;
                // The number of nets decides, not the kind of name, so a bus declared with a
                // single net is accepted.
                if (t.nets.size() != 1) return fail(check.line, name + " is a bus; a timing check reads one net");
                targets.push_back(std::move(t));
            }
            c_.checks.push_back(makeTimingCheck(c_.kernel, check, std::move(targets), bench_.stop));
            return true;
        }
        case CheckLine::Kind::Edges: {
            CheckTarget t;
            // An Edges check must carry at least one name, as front() on an empty list is
            // undefined.
            if (!targetOf(check.nets.front(), t)) return false;
            if (t.nets.size() != 1) return fail(check.line, check.nets.front() + " is a bus; edges are counted on one net");
            c_.checks.push_back(makeEdgeCheck(c_.kernel, check, std::move(t), bench_.stop));
            return true;
        }
        case CheckLine::Kind::Log: c_.checks.push_back(makeLogCheck(check)); return true;
        case CheckLine::Kind::Measure:
            // c_.measures is null when the bench has no .meas line, so it is tested first. For
            // this kind of check logText holds the name of the measure.
            if (!c_.measures || !c_.measures->defines(check.logText))
                return fail(check.line, "no .meas line measures " + check.logText, bench_code::kBadCheck);
            c_.checks.push_back(makeMeasureCheck(check, *c_.measures));
            return true;
        case CheckLine::Kind::Analogue:
        case CheckLine::Kind::Minimum:
        case CheckLine::Kind::Maximum:
        case CheckLine::Kind::Crossing: {
            std::string why;
            // Makes the analogue side if nothing has yet. A negative probe means the signal could
            // not be found or read, with the reason in `why`.
            const int probe = analogue().probe(check.signal, why);
            if (probe < 0) return fail(check.line, why);
            // Values at the check's times are solved there, not interpolated.
            if (check.kind == CheckLine::Kind::Analogue) analogue().needTimepoint(check.at);
            // Both ends of the window are asked for. A Crossing check asks for no point of its
            // own.
            if (check.kind == CheckLine::Kind::Minimum || check.kind == CheckLine::Kind::Maximum) {
                analogue().needTimepoint(check.from);
                analogue().needTimepoint(check.to);
            }
            c_.checks.push_back(makeAnalogueCheck(check, *c_.analogue, probe));
            return true;
        }
        }
        // Each case above returns, so only a kind without a case gets here. A new kind needs its
        // own case, or its checks would be accepted without being placed.
        return true;
    }

    // Nets in the order first named, except those of a declared bus, which
    // show as the bus; then each part's own pins.
    void listSignals() {
        // Kept by net id, so it does not matter how a net's name is spelled. With a bus D of D1
        // and D0 and a net CLK, the list is CLK and then D, and the two bus nets do not show
        // singly.
        std::set<NetId> inBus;
        for (const BusLine& b : bench_.buses) {
            const Bus& bus = buses_[lower(b.name)];
            for (NetId n : bus.nets) inBus.insert(n);
        }
        for (NetId n : netOrder_)
            if (inBus.count(n) == 0) c_.signals.push_back({"bench", c_.kernel.netName(n), {n}, -1});
        for (const BusLine& b : bench_.buses) {
            const Bus& bus = buses_[lower(b.name)];
            c_.signals.push_back({"bench", bus.name, bus.nets, -1});
        }
        for (size_t i = 0; i < c_.parts.size(); ++i) {
            const PartLine& line = bench_.parts[i];
            // By name, so that a part of many pins lists them in time
            // proportional to their number.
            std::set<std::string> onLine;
            for (const PartLine::Pin& p : line.pins) onLine.insert(canonicalPinName(p.pin));
            // Only pins named on the part line are listed, which leaves out the CONTROL bus pins
            // that placePart() added to the setup. The last field is the pin's own driver, where
            // the bench nets above pass -1.
            for (const BenchPin& pin : c_.parts[i]->pins())
                if (onLine.count(canonicalPinName(pin.name())) != 0)
                    c_.signals.push_back({line.name, pin.name(), {pin.net()}, pin.driver()});
        }
    }

    const BenchFile& bench_;
    const ModelLibrary& library_;
    PartObserver& observer_;
    BenchCircuit& c_;
    Diagnostic& error_;
    std::unordered_map<std::string, NetId> nets_;   // by lower-case name
    // Needed beside nets_, whose unordered map does not keep the order in which nets were named.
    std::vector<NetId> netOrder_;
    std::map<std::string, Bus> buses_;
    // Lines are told apart by their address in bench_.controls, so two lines with the same words
    // still count separately.
    std::set<const ControlLine*> controlsSeen_;
    std::map<std::string, std::set<std::string>> partPins_;   // canonical pins by lower-case part
    // Keyed by lower-case part name and canonical pin name; both build() and pinMode() must form
    // the key that way.
    std::map<std::pair<std::string, std::string>, const PinModeLine*> pinModes_;
    std::map<std::string, std::vector<const ControlLine*>> controlsOf_;
    uint64_t clockPeriods_ = 0;   // of every clock up to the stop time
    std::map<std::string, KnownScript> scripts_;   // by file and properties
    // The first bench line driving each net at each strength.
    struct BenchDriver {
        std::string owner;
        Level level;    // a pull's; Undefined for a line whose level changes
        bool warned;    // a second line was named with it
    };
    // Keyed by net and by the strength as a number.
    std::map<std::pair<NetId, int>, BenchDriver> benchDrivers_;
};

}  // namespace

// The Builder lives only for this call, so nothing placed in the circuit may keep a pointer into
// it. On false, `error` tells why and the circuit holds only what was placed up to that point.
bool buildCircuit(const BenchFile& bench, const ModelLibrary& library, PartObserver& observer, BenchCircuit& circuit,
                  Diagnostic& error) {
    return Builder(bench, library, observer, circuit, error).build();
}

}  // namespace velmo::testbench
