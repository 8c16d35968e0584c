/*
 * Turns each PartLine into a BenchPart wired to nets, analogue nodes and CONTROL buses.
 * placePartLine gets the script through partScript, checks properties, pins and .control lines
 * against what that script declares, and only then makes the part. The PartSettings held by the
 * circuit are shared by all part lines: partSettings indexes the bench's lines there once, and
 * partScript keeps each loaded script there. The first fault ends placement with an error, while a
 * property the script does not read is only a warning.
 */
#include "testbench/lines/part_placement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "testbench/circuit/bench_part.h"
#include "testbench/circuit/part_script.h"
#include "testbench/circuit/stimuli.h"
#include "testbench/file/nearest_name.h"
#include "testbench/lines/part_settings.h"
#include "velmo/script_text.h"

namespace velmo::testbench {

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}


// The numbers the part reads at its boot, read here as it will read
// them, so that a bad one stops the bench at its line, before the run.
bool propertiesAreNumbers(Placement& circuit, const PartLine& line,
                          const std::map<std::string, std::string>& properties, const PartScript& script) {
    // Script names are put in upper case because the map's keys are. A property that is absent,
    // empty or starts with '<' is passed over, and the number read is dropped, since only its
    // validity matters here.
    for (const std::string& name : script.numberProperties) {
        const auto found = properties.find(upper(name));
        if (found == properties.end() || found->second.empty() || found->second[0] == '<') continue;
        double value = 0;
        if (!readPropertyNumber(found->second, PropertyNumber::Variable, value))
            return circuit.fail(
                line.line, line.name + ": property " + name + " has a bad value '" + logSafeText(found->second) + "'",
                bench_code::kBadProperty);
    }
    return true;
}



// Returns the script kept for this file and these properties, loading it on first use. The pointer
// goes into kept.script, so that entry must stay while the caller uses it. On failure it returns
// null with the reason in `why`, and nothing is kept.
const KnownScript* partScript(PartSettings& kept, const std::string& file,
                              const std::map<std::string, std::string>& properties, Diagnostic& why) {
    // The properties belong to the key because loading depends on them: the same file with R=1 and
    // with R=2 makes two entries. The map is sorted, so the order on the part line makes no
    // difference, and the NUL keeps a value apart from the next name.
    std::string key = file;
    for (const auto& [name, value] : properties) key += '\0' + name + '=' + value;
    const auto known = kept.script.find(key);
    if (known != kept.script.end()) return &known->second;
    KnownScript loaded;
    if (!loadPartScript(file, properties, loaded.script, why)) return nullptr;
    // One constant object, shared by every part that finds this entry.
    loaded.properties = std::make_shared<const PartProperties>(loaded.script.properties);
    // The script's names are kept in canonical form, so that a pin spelled differently on the part
    // line still matches.
    for (const std::string& n : loaded.script.nodes) loaded.nodes.insert(canonicalPinName(n));
    for (const std::string& p : loaded.script.pins) loaded.pins.insert(canonicalPinName(p));
    for (const ScriptInterface::Control& control : loaded.script.controls)
        for (int i = 0; i < control.pinCount; ++i)
            loaded.controlPins.insert(std::string("CTL") + control.bus + std::to_string(i));
    return &kept.script.emplace(std::move(key), std::move(loaded)).first->second;
}

// The first .opendrain / .opensource line that names the pin.
PinDrive pinMode(const PartSettings& kept, const PartLine& part, const std::string& pin) {
    if (kept.pinMode.empty()) return PinDrive::PushPull;
    // The key must be built just as the index builds it: part name in lower case, pin name
    // canonical. A pin without an entry is push-pull.
    const auto m = kept.pinMode.find(std::make_pair(lower(part.name), canonicalPinName(pin)));
    if (m == kept.pinMode.end()) return PinDrive::PushPull;
    return m->second->openSource ? PinDrive::OpenSource : PinDrive::OpenDrain;
}
}  // namespace

// By name, so a bench of many parts, pins and settings builds in time
// proportional to its size; only the pin-drive lines ask for the pins.
PartSettings& partSettings(Placement& circuit) {
    // The flag makes the first call build the index and later calls return it as it stands.
    PartSettings& kept = circuit.state<PartSettings>();
    if (kept.indexed) return kept;
    kept.indexed = true;
    const BenchFile& bench = circuit.bench();
    if (bench.has<PinModeLine>())
        for (const PartLine& part : bench.all<PartLine>()) {
            std::set<std::string>& pins = kept.partPin[lower(part.name)];
            for (const PartLine::Pin& q : part.pins) pins.insert(canonicalPinName(q.pin));
        }
    // The index holds pointers to the bench's own records, so those must not move or go while
    // parts are being placed. Each part's list keeps the order in which the bench gives its
    // .control lines.
    for (const ControlLine& c : bench.all<ControlLine>()) kept.controlsOf[lower(c.part)].push_back(&c);
    return kept;
}

bool noPart(Placement& circuit, int line, const std::string& part, WordSpan word) {
    std::vector<std::string> names;
    for (const PartLine& p : circuit.bench().all<PartLine>()) names.push_back(p.name);
    return circuit.fail(line, word, "no part named " + part + didYouMean(part, names), bench_code::kUnknownName);
}

// Places one part, or returns false with the circuit's error set. The part joins the circuit's
// list at the very end, so a line that fails adds no part there.
bool placePartLine(const ParsedLine& parsed, Placement& circuit) {
    const PartLine& line = recordOf<PartLine>(parsed);
    PartSettings& kept = partSettings(circuit);
    std::map<std::string, std::string> properties;
    // Keys go in upper case, so names differing only in case are one property, and the last value
    // on the line wins.
    for (const auto& [key, value] : line.properties) properties[upper(key)] = value;
    Diagnostic why;
    const KnownScript* known = partScript(kept, line.scriptPath, properties, why);
    if (known == nullptr) {
        // A script's own error keeps its own file and line; an HDL
        // property's script has its lines only.
        if (!why.file.empty()) {
            circuit.error() = std::move(why);
            return false;
        }
        // A negative line means the error has no line in the script, so none is quoted.
        const std::string where = why.line >= 0 ? "line " + std::to_string(why.line) + " of its HDL script: " : "";
        const std::vector<DiagnosticNote> notes = why.notes;
        circuit.fail(line.line, line.name + ": " + where + why.text, why.code.c_str());
        // The notes count lines within the property's text, which is no file to point at. Each
        // note is therefore placed at the part line, with the script's line number in its words.
        const LinePlace at = circuit.bench().placeOf(line.line);
        for (const DiagnosticNote& n : notes)
            circuit.error().notes.push_back(
                {at.file, at.line, -1, "line " + std::to_string(n.line) + " of its HDL script: " + n.text});
        return false;
    }
    const PartScript& script = known->script;
    if (!propertiesAreNumbers(circuit, line, properties, script)) return false;
    // NODE pins go on analogue nodes, the rest on nets.
    std::vector<PartLine::Pin> nodePins, netPins;
    // Runs parallel to netPins: the two are filled together, and the checks below pair them by
    // index.
    std::vector<std::string> netPinNames;   // canonical, of netPins
    std::set<std::string> nodesConnected;
    for (const PartLine::Pin& p : line.pins) {
        std::string canonical = canonicalPinName(p.pin);
        const bool isNode = known->nodes.count(canonical) != 0;
        if (isNode) {
            nodesConnected.insert(std::move(canonical));
            nodePins.push_back(p);
        } else {
            netPinNames.push_back(std::move(canonical));
            netPins.push_back(p);
        }
    }
    for (const std::string& n : script.nodes)
        if (nodesConnected.count(canonicalPinName(n)) == 0)
            return circuit.fail(line.line, line.name + ": script NODE " + n +
                                               " is not connected; name it on the part line, e.g. " + n + "=" +
                                               lower(n) + " (an analogue node)");

    // Every pin the script uses must be on the part line, and every pin
    // on the line must be one the script uses.
    std::set<std::string> linePins;
    for (size_t i = 0; i < netPins.size(); ++i) {
        const PartLine::Pin& p = netPins[i];
        const std::string& canonical = netPinNames[i];
        // Tested before the unknown-pin check, which would otherwise refuse the pin too, but
        // without pointing to .control.
        if (known->controlPins.count(canonical) != 0)
            return circuit.fail(line.line, p.word, line.name + ": " + p.pin +
                                               " is a CONTROL bus pin; the bench drives it, set the CONTROL with "
                                               ".control");
        if (known->pins.count(canonical) == 0)
            return circuit.fail(line.line, p.word,
                                line.name + ": the script has no pin " + p.pin + didYouMean(canonical, script.pins) +
                                    " (its pins: " + joined(script.pins) + ")",
                                bench_code::kBadPart);
        // Canonical names are compared, so two spellings of one pin count as connected twice. What
        // gets past these checks is a subset of the script's pins without repeats, so comparing
        // sizes below is enough to find a gap.
        if (!linePins.insert(canonical).second)
            return circuit.fail(line.line, p.word, line.name + ": pin " + p.pin + " is connected twice");
    }
    if (linePins.size() != known->pins.size())   // the line's are all the script's: some are missing
        for (const std::string& p : script.pins)
            if (linePins.count(canonicalPinName(p)) == 0)
                return circuit.fail(line.line, line.name + ": script pin " + p +
                                                   " is not connected; name it on the part line, e.g. " + p + "=" +
                                                   lower(p) + " (see velmo check --interface)");
    // Catches a misspelt property, which would otherwise silently leave the script's default in
    // force; properties of the model itself are let through.
    for (const auto& entry : properties) {
        // A named variable: clang 14 cannot capture a structured binding.
        const std::string& key = entry.first;
        const bool read =
            std::find_if(script.propertiesRead.begin(), script.propertiesRead.end(),
                         [&](const std::string& n) { return upper(n) == key; }) != script.propertiesRead.end();
        if (!read && !isModelProperty(key)) {
            Diagnostic w;
            w.id = DiagnosticId::CompileWarning;
            w.code = bench_code::kUnreadProperty;
            circuit.bench().placeAt(w, line.line);
            w.text = line.name + ": the script reads no property " + key + didYouMean(key, script.propertiesRead) +
                     (script.propertiesRead.empty() ? " (it reads none)"
                                                    : " (it reads " + joined(script.propertiesRead) + ")");
            circuit.circuit().warnings.push_back(std::move(w));
        }
    }

    // Collects all that the part is built from. The CONTROL loop below still adds pins to it, so
    // it must not be handed over before that loop ends.
    PartSetup setup;
    setup.name = line.name;
    setup.scriptFile = line.scriptPath;
    setup.benchLine = line.line;
    setup.properties = known->properties;
    setup.tdScale = circuit.bench().tdScale;
    setup.pins.reserve(netPins.size());
    for (const PartLine::Pin& p : netPins)
        setup.pins.push_back({p.pin, circuit.net(p.net), pinMode(kept, line, p.pin)});
    // These are the script's own names for its nodes, not the spellings on the part line.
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
            // Must give the same names as partScript's controlPins, or a part line could connect a
            // pin that the bench drives. With bus A and two pins they are CTLA0 and CTLA1, and
            // bits holds them in that order.
            const std::string pin = std::string("CTL") + control.bus + std::to_string(i);
            const NetId id = circuit.kernel().addNet(line.name + "." + pin);
            bus.bits.push_back(id);
            setup.pins.push_back({pin, id, PinDrive::PushPull});
        }
        auto code = [&](double v) { return controlCode(v, control.minValue, control.maxValue, control.pinCount); };
        bool setAtZero = false;
        std::vector<const ControlLine*> lines;
        // Only lines whose CONTROL name matches are taken; a name the script does not declare
        // matches in no round and is caught after the loop.
        for (const ControlLine* c : kept.controlsOf[lower(line.name)])
            if (sameName(c->control, control.name)) lines.push_back(c);
        // Values are kept by line, so they can still be found once the lines are sorted by time.
        std::map<const ControlLine*, double> valueOf;
        for (const ControlLine* c : lines) {
            double& value = valueOf[c];
            if (!readPropertyNumber(c->value, PropertyNumber::Control, value) || !std::isfinite(value))
                return circuit.fail(c->line, "the CONTROL's value wants a number, not '" + c->value + "'");
            // Taking the smaller and the larger of the two lets a script declare its ends in
            // reverse: with MIN 10 and MAX 0, a value of 4 passes and 12 is refused.
            if (value < std::min(control.minValue, control.maxValue) ||
                value > std::max(control.minValue, control.maxValue))
                return circuit.fail(c->line, line.name + " " + control.name + " = " + scriptNumberText(value) +
                                                 " is outside MIN " + control.min + " .. MAX " + control.max);
            setAtZero = setAtZero || c->at == 0;
        }
        // The start value the script declares, unless the bench sets one at 0.
        if (!setAtZero) bus.settings.push_back({0, code(control.startValue)});
        std::vector<const ControlLine*> ordered = lines;
        // The bench may give settings in any order: lines for times 2, 0 and 1 come out as 0, 1,
        // 2, with no start value added as one is set at 0. The sort is stable, so of two lines for
        // the same time the later one in the bench stays last.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const ControlLine* a, const ControlLine* b) { return a->at < b->at; });
        for (const ControlLine* c : ordered) bus.settings.push_back({c->at, code(valueOf[c])});
        controlBuses.push_back(std::move(bus));
    }
    // Stands in for a part that has no .control lines; being static, it can be referred to without
    // copying either list.
    static const std::vector<const ControlLine*> none;
    const auto settings = kept.controlsOf.find(lower(line.name));
    for (const ControlLine* setting : settings == kept.controlsOf.end() ? none : settings->second) {
        const ControlLine& c = *setting;
        // Marked before the name is checked, so a line counts as seen once its part has been
        // reached.
        kept.controlsSeen.insert(&c);
        const bool declared =
            std::any_of(script.controls.begin(), script.controls.end(),
                        [&](const ScriptInterface::Control& r) { return sameName(r.name, c.control); });
        if (!declared) {
            std::vector<std::string> names;
            for (const ScriptInterface::Control& r : script.controls) names.push_back(r.name);
            return circuit.fail(c.line, c.controlWord, line.name + " has no CONTROL " + c.control +
                                            (names.empty() ? std::string(" (its script declares none)")
                                                           : " (its CONTROLs: " + joined(names) + ")"));
        }
    }

    // Setup is moved from here and must not be read again. By now it holds the nets of both the
    // script pins and the CONTROL pins.
    auto part = std::make_unique<BenchPart>(circuit.library(), circuit.kernel(), std::move(setup), circuit.observer());
    part->order = line.line;
    if (part->model() == nullptr)
        return circuit.fail(line.line, line.name + ": the library made no model (out of memory?)");
    for (const ControlBus& bus : controlBuses) placeControl(circuit.kernel(), bus.bits, bus.settings, bus.owner);
    if (!nodePins.empty()) {
        // Keyed by canonical name, which is how nodeOf looks the nodes up below.
        for (const PartLine::Pin& p : nodePins)
            part->analogueNodes[canonicalPinName(p.pin)] = circuit.analogue().node(p.net);
        circuit.analogue().addPart(*part);
        // A SENSE element's current is read as I(PART.A).
        auto nodeOf = [&](const std::string& n) {
            // An end that is unnamed or not connected falls back on node 0.
            const auto found = part->analogueNodes.find(canonicalPinName(n));
            return n.empty() || found == part->analogueNodes.end() ? 0 : found->second;
        };
        for (const auto& [a, b] : script.senses) circuit.analogue().addSense(line.name + "." + a, nodeOf(a), nodeOf(b));
    }
    // Moving the pointer leaves the BenchPart at its address, so the reference given to the
    // analogue half still points at it.
    circuit.circuit().parts.push_back(std::move(part));
    return true;
}



}  // namespace velmo::testbench
