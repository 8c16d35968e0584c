// The model object itself: the device string, the pin-kind queries, the
// setup both sides share, and how failures become log messages.
#include "model/hdl_model.h"

#include <cctype>

#include "model/coverage_counts.h"
#include "model/script_source.h"
#include "velmo/library_log.h"
#include "velmo/script_text.h"

namespace {

// The terminator check inside the loop stops a longer `a` from reading past the end of `b`; the
// final test rejects a longer `b`, so "AB" does not match "ABC".
bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0') return false;
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return b[i] == '\0';
}

bool isAnalogueName(const std::vector<std::string>& names, const char* name) {
    if (name == nullptr) return false;
    for (const std::string& n : names)
        if (equalsIgnoringCase(n, name)) return true;
    return false;
}

}  // namespace

HdlModel::HdlModel(const char* device, bool mixed) : mixed(mixed) {
    // "device|PIN|PIN|...": the text before the first '|' names the device,
    // every non-empty piece after it is an analogue pin.
    const std::string text = device != nullptr ? device : "";
    size_t bar = text.find('|');
    while (bar != std::string::npos) {
        const size_t next = text.find('|', bar + 1);
        const size_t end = next == std::string::npos ? text.size() : next;
        // With "R|A||B" the bars are at 1, 3 and 4: "A" is stored, the empty piece between 3 and 4
        // is skipped, and "B" runs to the end of the text.
        if (end > bar + 1) analogPinNames.push_back(text.substr(bar + 1, end - bar - 1));
        bar = next;
    }
}

HdlModel::~HdlModel() {
    // The flag is set only after a successful compile, so a part whose script failed adds no
    // counts.
    if (coverageCounted) velmo::addCoverage(scriptText, engine);
}

void HdlModel::runControl(int) {}
void HdlModel::actuate(double, int) {}
bool HdlModel::indicate(double, void*) { return false; }

int HdlModel::isAnalogPin(const char* pinName) {
    return isAnalogueName(analogPinNames, pinName) ? 1 : 0;
}

// The exact complement of isAnalogPin, so a null or unlisted name counts as digital.
int HdlModel::isDigitalPin(const char* pinName) {
    return isAnalogueName(analogPinNames, pinName) ? 0 : 1;
}

bool HdlModel::setupCommon(PartInstance* part) {
    instance = part;
    // The second setup call gets the first one's outcome without compiling again, and false if a
    // run error has cleared `ready` since.
    if (setupTried) return ready;
    setupTried = true;
    if (instance == nullptr) return false;

    std::string text, message;
    if (!velmo::readScriptSource(*instance, text, message)) {
        instance->errorMessage("%s", velmo::libraryLine(message).c_str());
        return false;
    }
    if (!engine.compile(text, message)) {
        instance->errorMessage("%s", velmo::scriptErrorLine(message).c_str());
        return false;
    }
    if (velmo::coverageCounted()) {
        engine.countCoverage();
        // The move empties `text`, so it has to come after the compile.
        scriptText = std::move(text);
        coverageCounted = true;
    }
    for (const std::string& warning : engine.warnings())
        instance->warningMessage("%s", velmo::libraryLine(warning).c_str());

    if (engine.hasNodes() && !mixed) {
        instance->errorMessage(
            "[VELMO] the script declares NODE (analogue) pins, but the part was made as a digital part. "
            "Make it again in the Proteus Library Maker with the NODE pins set to Analogue in / Analogue out "
            "(MODDLL=RODUVU, PRIMITIVE=PASSIVE)");
        return false;
    }
    // Checked one way only: an analogue pin that no NODE names is accepted.
    for (const std::string& node : engine.nodeNames()) {
        if (!isAnalogueName(analogPinNames, node.c_str())) {
            instance->errorMessage(
                "[VELMO] NODE %s is not an analogue pin of this part. Make the part again in the Proteus "
                "Library Maker with %s set to Analogue in / Analogue out",
                node.c_str(), node.c_str());
            return false;
        }
    }
    ready = true;
    return true;
}

// Called from the catch handlers of guarded, so it must not throw. The text goes in as an
// argument, so a percent sign in it is not read as a format.
void HdlModel::failRun(const char* text) noexcept {
    ready = false;
    if (instance != nullptr) instance->errorMessage("%s%s", velmo::kRuntimeErrorTag, text);
}

void HdlModel::setTime(double seconds) {
    nowSeconds = seconds;
    // Saturation matters for long times: 1e7 s is 1e19 ps, beyond the 64-bit limit of about
    // 9.22e18.
    nowPs = velmo::saturatedInt64(seconds / 1e-12);
}
