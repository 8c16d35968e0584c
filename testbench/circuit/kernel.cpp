#include "testbench/circuit/kernel.h"

#include <algorithm>
#include <functional>

namespace velmo::testbench {

namespace {

constexpr int strengthIndex(Strength s) { return s == Strength::Strong ? 1 : 0; }
constexpr int levelIndex(Level l) { return l == Level::Low ? 0 : l == Level::High ? 1 : 2; }

// A floating driver counts nowhere; every other one counts once under its
// strength and level.
bool counts(Drive d) { return d.strength != Strength::Floating && d.level != Level::Floating; }

}  // namespace

char vcdChar(Level level) {
    switch (level) {
    case Level::Low: return '0';
    case Level::High: return '1';
    case Level::Undefined: return 'x';
    case Level::Floating: break;
    }
    return 'z';
}

NetId Kernel::addNet(std::string name) {
    nets_.emplace_back();
    netNames_.push_back(std::move(name));
    return static_cast<NetId>(nets_.size() - 1);
}

DriverId Kernel::addDriver(NetId net, std::string owner) {
    drivers_.push_back(Driver{net, Drive::released()});
    driverOwners_.push_back(std::move(owner));
    return static_cast<DriverId>(drivers_.size() - 1);
}

void Kernel::watch(NetId net, NetWatcher* watcher, DriverId unlessDriving, int32_t tag) {
    nets_[net].watchers.push_back({watcher, unlessDriving, tag});
}

void Kernel::onProgress(void (*report)(void*, Picoseconds), void* context) {
    progress_ = report;
    progressContext_ = context;
}

Kernel::Bucket& Kernel::bucketAt(Picoseconds at) {
    if (at != lastTime_) {
        if (freeBuckets_.empty()) {
            lastBucket_ = buckets_.size();
            buckets_.emplace_back();
        } else {
            lastBucket_ = freeBuckets_.back();
            freeBuckets_.pop_back();
        }
        lastTime_ = at;
        heap_.push_back({at, sequence_++, lastBucket_});
        std::push_heap(heap_.begin(), heap_.end(), std::greater<BucketRef>{});
    }
    return buckets_[lastBucket_];
}

void Kernel::driveLater(DriverId driver, Drive value, Picoseconds at) {
    bucketAt(at).drives.emplace_back(driver, value);
}

void Kernel::wakeLater(Picoseconds at, Element* element, int64_t tag) {
    Bucket& bucket = bucketAt(at);
    bucket.wakes.push_back(WakeUp{element, tag, sequence_++});
}

void Kernel::sampleAt(Picoseconds at, Element* element, int64_t tag) {
    if (at < now_) at = now_;
    Bucket& bucket = bucketAt(at);
    bucket.samples.push_back(WakeUp{element, tag, sequence_++});
}

namespace {

// Appends `from` to `to` and empties it; a swap when `to` is empty, so
// that the capacities go round between the buckets and the lists.
template <class T> void takeInto(std::vector<T>& to, std::vector<T>& from) {
    if (to.empty()) {
        to.swap(from);
    } else {
        to.insert(to.end(), from.begin(), from.end());
        from.clear();
    }
}

}  // namespace

// Moves every queued event due now into this instant's lists: wake-ups for
// delta 0, drives for its update phase, samples for the end.
void Kernel::takeDueEvents() {
    while (!heap_.empty() && heap_.front().time == now_) {
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<BucketRef>{});
        const size_t index = heap_.back().bucket;
        heap_.pop_back();
        // What runs next may ask for events at this very time again: they
        // go to a bucket of their own.
        if (lastBucket_ == index) lastTime_ = -1;
        Bucket& bucket = buckets_[index];
        takeInto(wakesNow_, bucket.wakes);
        takeInto(drivesNow_, bucket.drives);
        takeInto(samplesNow_, bucket.samples);
        freeBuckets_.push_back(index);
    }
}

void Kernel::processPhase() {
    // Bench order; an element's own wake-ups in the order it asked.
    // Mostly they are in that order already (one element's wake-ups, or
    // elements woken in bench order): checking is cheaper than sorting.
    auto before = [](const WakeUp& a, const WakeUp& b) {
        return a.element->order != b.element->order ? a.element->order < b.element->order : a.sequence < b.sequence;
    };
    if (wakesNow_.size() > 1 && !std::is_sorted(wakesNow_.begin(), wakesNow_.end(), before))
        std::sort(wakesNow_.begin(), wakesNow_.end(), before);
    for (const WakeUp& w : wakesNow_) {
        ++events_;
        w.element->wake(*this, w.tag);
    }
    wakesNow_.clear();
}

// Inline, as resolve: the update phase calls them for every change.
inline void Kernel::apply(DriverId driver, Drive value) {
    Driver& d = drivers_[driver];
    const Drive before = d.value;
    Net& net = nets_[d.net];
    if (counts(before)) --net.count[strengthIndex(before.strength)][levelIndex(before.level)];
    if (counts(value)) ++net.count[strengthIndex(value.strength)][levelIndex(value.level)];
    d.value = value;
    if (!net.dirty) {
        net.dirty = true;
        dirtyNets_.push_back(d.net);
    }
    if (driveObserver_ != nullptr) driveObserver_->driveChanged(*this, driver, before);
}

inline void Kernel::resolve(NetId id) {
    Net& net = nets_[id];
    net.dirty = false;
    NetState next;
    bool fighting = false;
    for (int s = 1; s >= 0; --s) {
        const int32_t* c = net.count[s];
        if (c[0] + c[1] + c[2] == 0) continue;
        next.strength = s == 1 ? Strength::Strong : Strength::Weak;
        fighting = c[0] > 0 && c[1] > 0;
        next.level = c[2] > 0 || fighting ? Level::Undefined : c[1] > 0 ? Level::High : Level::Low;
        break;
    }
    const bool fightBegins = fighting && !net.fighting;
    net.fighting = fighting;
    const NetState before = net.state;
    net.state = next;
    // Told with the net resolved, so that the observer sees who won.
    if (fightBegins && ++net.fights == 1 && fightObserver_ != nullptr) fightObserver_->driversFight(*this, id);
    if (before.level == next.level) return;
    net.changedInDelta = deltas_;
    for (const Net::Watch& w : net.watchers) {
        if (w.unlessDriving >= 0 && drivers_[w.unlessDriving].value.strength == Strength::Strong) continue;
        if (w.tag == kNoTag) w.watcher->netChanged(*this, id, before.level);
        else w.watcher->taggedNetChanged(*this, id, w.tag, before.level);
    }
}

std::vector<DriverId> Kernel::driversOf(NetId net) const {
    if (byNet_.size() != drivers_.size() || netStart_.size() != nets_.size() + 1) {
        netStart_.assign(nets_.size() + 1, 0);
        for (const Driver& d : drivers_) ++netStart_[d.net + 1];
        for (size_t n = 0; n < nets_.size(); ++n) netStart_[n + 1] += netStart_[n];
        std::vector<int32_t> next(netStart_.begin(), netStart_.end() - 1);
        byNet_.assign(drivers_.size(), 0);
        for (DriverId d = 0; d < static_cast<DriverId>(drivers_.size()); ++d) byNet_[next[drivers_[d].net]++] = d;
    }
    return {byNet_.begin() + netStart_[net], byNet_.begin() + netStart_[net + 1]};
}

std::vector<NetId> Kernel::netsStillChanging() const {
    std::vector<NetId> found;
    for (NetId n = 0; n < static_cast<NetId>(nets_.size()); ++n)
        if (nets_[n].changedInDelta > instantStart_ && nets_[n].changedInDelta + kUnsettledWindow > deltas_)
            found.push_back(n);
    return found;
}

void Kernel::updatePhase() {
    ++deltas_;
    // Drives made by watchers while this phase runs belong to the next
    // delta; swapping keeps them apart from the ones applied here.
    std::vector<DriveChange> drives;
    drives.swap(drivesNow_);
    events_ += drives.size();
    const Driver* const drivers = drivers_.data();   // apply() adds none
    for (const auto& [driver, value] : drives) {
        // Most drives repeat the driver's value (a counter drives all its
        // outputs at each edge): those end here, without the call.
        if (drivers[driver].value != value) apply(driver, value);
    }
    for (size_t i = 0; i < dirtyNets_.size(); ++i) resolve(dirtyNets_[i]);
    dirtyNets_.clear();
    drives.clear();
    if (drivesNow_.empty()) drivesNow_.swap(drives);   // keep the capacity
}

void Kernel::takeSamples() {
    std::sort(samplesNow_.begin(), samplesNow_.end(),
              [](const WakeUp& a, const WakeUp& b) { return a.sequence < b.sequence; });
    // A sample may ask for another at this instant: take those too.
    while (!samplesNow_.empty()) {
        std::vector<WakeUp> samples;
        samples.swap(samplesNow_);
        for (const WakeUp& s : samples) s.element->wake(*this, s.tag);
        takeDueEvents();
    }
}

RunEnd Kernel::run(Picoseconds until, bool sampleUntil) {
    constexpr uint64_t kProgressEvery = 1 << 16;
    uint64_t nextProgress = events_ + kProgressEvery;
    // The circuit's first state: drives made before the run at its start
    // time (constant levels, pulls, CONTROL settings, stimuli from 0) are
    // in place before anyone acts, so a part's boot sees them.
    if (!started_) {
        started_ = true;
        updatePhase();
    }
    for (;;) {
        // Wake-ups and drives asked for at `now` before the run started (a
        // part's boot callback at 0, say) belong to this instant.
        const bool pendingNow = !wakesNext_.empty() || !drivesNow_.empty() || !samplesNow_.empty();
        if (!pendingNow) {
            if (heap_.empty() || heap_.front().time > until) break;
            now_ = heap_.front().time;
        }
        const uint64_t eventsBefore = events_;
        instantStart_ = deltas_;
        takeDueEvents();
        wakesNow_.insert(wakesNow_.end(), wakesNext_.begin(), wakesNext_.end());
        wakesNext_.clear();
        for (delta_ = 0; !wakesNow_.empty() || !drivesNow_.empty(); ++delta_) {
            if (delta_ >= maxDeltas_ || static_cast<int64_t>(events_ - eventsBefore) > maxEventsAtInstant_)
                return RunEnd::Unsettled;
            processPhase();
            updatePhase();
            wakesNow_.swap(wakesNext_);
            // Wake-ups asked for at a later time may have been queued for
            // now by a drive at `now`; those are already in the lists.
            if (wakesNow_.empty() && drivesNow_.empty()) takeDueEvents();
        }
        if (!sampleUntil && now_ == until) break;
        takeSamples();
        if (events_ >= maxEvents_) return RunEnd::TooManyEvents;
        if (progress_ != nullptr && events_ >= nextProgress) {
            progress_(progressContext_, now_);
            nextProgress = events_ + kProgressEvery;
        }
    }
    if (until > now_) now_ = until;
    return RunEnd::Finished;
}

}  // namespace velmo::testbench
