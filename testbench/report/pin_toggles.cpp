/*
 * Keeps two flags per net, watched and toggled, from which the pins that never moved are listed.
 * watch() has to come before the run, since it sizes both tables and registers this object with
 * the kernel. During the run netChanged() sets the toggled flags, and untoggled() reads them
 * afterwards.
 */
#include "testbench/report/pin_toggles.h"

namespace velmo::testbench {

void PinToggles::watch(Kernel& kernel, const std::vector<std::unique_ptr<BenchPart>>& parts) {
    watched_.assign(kernel.netCount(), 0);
    toggled_.assign(kernel.netCount(), 0);
    for (const auto& part : parts)
        for (const BenchPin& pin : part->pins()) {
            const auto net = static_cast<size_t>(pin.net());
            // Several pins can share a net, which is registered once.
            if (net >= watched_.size() || watched_[net]) continue;
            watched_[net] = 1;
            kernel.watch(pin.net(), this);
        }
}

// What settles at the first instant is where the run starts, not a toggle.
void PinToggles::netChanged(Kernel& kernel, NetId net, Level) {
    if (kernel.now() > 0) toggled_[static_cast<size_t>(net)] = 1;
}

std::vector<std::string> PinToggles::untoggled(const Kernel& kernel,
                                               const std::vector<std::unique_ptr<BenchPart>>& parts) const {
    std::vector<std::string> pins;
    for (const auto& part : parts)
        for (const BenchPin& pin : part->pins()) {
            const auto net = static_cast<size_t>(pin.net());
            // The flags are per net but the list is per pin: a quiet net with two pins gives two
            // entries.
            if (net < toggled_.size() && watched_[net] && !toggled_[net])
                pins.push_back(part->name() + "." + pin.name() + " (" + kernel.netName(pin.net()) + ")");
        }
    return pins;
}

}  // namespace velmo::testbench
