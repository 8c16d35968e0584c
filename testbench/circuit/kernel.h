// The bench's digital kernel: nets, the drivers on them, resolution by
// strength, and the event queue that runs the circuit in picoseconds.
//
// Who uses it: stimuli, pulls, parts (through their pins), and any future
// bench element such as a bus master. An element
//   - registers a driver on a net with addDriver() and sets its drive with
//     drive(driver, value, at);
//   - asks to be called back with wakeAt(time, element, tag);
//   - reads a net's resolved level with level(net) / state(net);
//   - hears about level changes of a net with watch(net, watcher);
//   - asks to look at the circuit after an instant has settled with
//     sampleAt(time, element, tag) (checks do this).
//
// One instant t runs as delta cycles. Each delta has two phases:
//   1. process: the elements due act, in bench order (Element::order),
//      one element's wake-ups in the order it asked for them. In delta 0
//      these are the wake-ups due at t; in later deltas, the wake-ups asked
//      for at t during the previous delta (parts whose inputs changed ask
//      for one).
//   2. update: every drive due at t is applied (those scheduled earlier for
//      t, and those just made at t), in the order made; then each net that
//      a drive touched is resolved once, and the watchers of each net whose
//      level changed are told.
// The instant ends when a delta leaves nothing to do at t; then the samples
// due at t are taken, and time moves on to the next event. A drive or
// wake-up asked for at a time before now counts as now. Drives made before
// the run, for its start, are applied before its first delta: that is the
// circuit's first state, and the first wake-ups already see it.
//
// Resolution: strong beats weak beats floating. Strong drivers that
// disagree, or (with no strong one) weak drivers that disagree, or any
// driver driving an undefined level at the winning strength, give an
// undefined level. A net with only floating drivers (or none) floats.
// Drivers at the winning strength that drive both 0 and 1 fight: the kernel
// counts each time a fight begins on a net and tells a FightObserver of the
// first one.
//
// The hot path is flat: nets and drivers are arrays indexed by id, a drive
// resolves only its own net, and the queue reuses its storage, so the
// steady state allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::testbench {

using Picoseconds = int64_t;
constexpr Picoseconds kEndOfTime = INT64_MAX;

// The four levels a net can have; VCD shows them as 0 1 x z.
enum class Level : uint8_t { Low, High, Undefined, Floating };
char vcdChar(Level level);

enum class Strength : uint8_t { Floating, Weak, Strong };

// What one driver puts on its net.
struct Drive {
    Level level = Level::Floating;
    Strength strength = Strength::Floating;

    static constexpr Drive strong(Level l) { return {l, Strength::Strong}; }
    static constexpr Drive weak(Level l) { return {l, Strength::Weak}; }
    static constexpr Drive released() { return {Level::Floating, Strength::Floating}; }
    bool operator==(const Drive&) const = default;
};

// A net's resolved value: its level and the strength that won.
struct NetState {
    Level level = Level::Floating;
    Strength strength = Strength::Floating;
    bool operator==(const NetState&) const = default;
};

using NetId = int32_t;
using DriverId = int32_t;

class Kernel;

// Something that acts at times of its own choosing.
class Element {
public:
    virtual ~Element() = default;
    // A wake-up or sample asked for with this tag has come due.
    virtual void wake(Kernel& kernel, int64_t tag) = 0;
    // Elements act in this order within a delta (the bench line, for
    // elements of the bench file).
    int32_t order = 0;
};

// Told, in the update phase, of each level change of a watched net.
class NetWatcher {
public:
    virtual ~NetWatcher() = default;
    virtual void netChanged(Kernel& kernel, NetId net, Level before) = 0;
    // The same for a watch made with a tag: a watcher of many nets (a part
    // with many pins) finds what it keeps for the net without a search.
    virtual void taggedNetChanged(Kernel& kernel, NetId net, int32_t tag, Level before) {
        (void)tag;
        netChanged(kernel, net, before);
    }
};

// Told of every applied drive that changed a driver's value (the VCD shows
// part pins' own drives this way).
class DriveObserver {
public:
    virtual ~DriveObserver() = default;
    virtual void driveChanged(Kernel& kernel, DriverId driver, Drive before) = 0;
};

// Told the first time a net's drivers at its winning strength disagree,
// one driving low and another high (a bus that two parts drive at once).
class FightObserver {
public:
    virtual ~FightObserver() = default;
    virtual void driversFight(Kernel& kernel, NetId net) = 0;
};

// How a run ended.
// Stopped: the analogue solver, running beside the kernel, gave up.
// TooManyEvents: the run took Kernel::kMaxEvents events.
enum class RunEnd { Finished, Unsettled, Stopped, TooManyEvents };

class Kernel {
public:
    // ---- building the circuit ---------------------------------------------
    NetId addNet(std::string name);
    DriverId addDriver(NetId net, std::string owner);
    // `watcher` hears of each level change of `net`, except while
    // `unlessDriving` drives it strongly: a part is not told of the changes
    // its own output makes. With a `tag`, through taggedNetChanged.
    static constexpr int32_t kNoTag = INT32_MIN;
    void watch(NetId net, NetWatcher* watcher, DriverId unlessDriving = -1, int32_t tag = kNoTag);
    void observeDrives(DriveObserver* observer) { driveObserver_ = observer; }
    void observeFights(FightObserver* observer) { fightObserver_ = observer; }

    size_t netCount() const { return nets_.size(); }
    const std::string& netName(NetId net) const { return netNames_[net]; }
    size_t driverCount() const { return drivers_.size(); }
    NetId driverNet(DriverId driver) const { return drivers_[driver].net; }
    const std::string& driverOwner(DriverId driver) const { return driverOwners_[driver]; }
    // The drivers on `net`, in the order they were added.
    std::vector<DriverId> driversOf(NetId net) const;

    // ---- what elements do while it runs --------------------------------------
    // Inline for what is due now (a part's drive as its callback comes, a
    // part woken by an input change): the most common requests.
    void drive(DriverId driver, Drive value, Picoseconds at) {
        if (at <= now_) drivesNow_.emplace_back(driver, value);
        else driveLater(driver, value, at);
    }
    void wakeAt(Picoseconds at, Element* element, int64_t tag) {
        if (at <= now_) wakesNext_.push_back(WakeUp{element, tag, sequence_++});
        else wakeLater(at, element, tag);
    }
    void sampleAt(Picoseconds at, Element* element, int64_t tag);

    Picoseconds now() const { return now_; }
    // Moves the clock on to `at` when nothing is due before it: the
    // analogue solver's timepoints between events are instants too.
    void advanceTo(Picoseconds at) {
        if (at > now_ && nextEventTime() >= at) now_ = at;
    }
    // The time of the next thing due (now, while an instant is unfinished),
    // or kEndOfTime; the analogue solver lands a timepoint on it.
    Picoseconds nextEventTime() const {
        if (!wakesNext_.empty() || !drivesNow_.empty()) return now_;
        return heap_.empty() ? kEndOfTime : heap_.front().time;
    }
    int delta() const { return delta_; }
    Level level(NetId net) const { return nets_[net].state.level; }
    NetState state(NetId net) const { return nets_[net].state; }
    Drive driverValue(DriverId driver) const { return drivers_[driver].value; }
    // How many times the drivers of `net` began to fight (see FightObserver).
    uint32_t fights(NetId net) const { return nets_[net].fights; }
    // After a run that ended Unsettled: the nets whose level changed in the
    // last kUnsettledWindow delta cycles, in net order.
    std::vector<NetId> netsStillChanging() const;
    static constexpr uint64_t kUnsettledWindow = 64;

    // ---- running -----------------------------------------------------------------
    // Runs every instant up to and including `until`. An instant that is
    // still changing after kMaxDeltas delta cycles (or kMaxEventsAtInstant
    // events) ends the run as Unsettled at that instant. A run that has
    // taken kMaxEvents events in all (a part's 1 ps timer for a second)
    // ends as TooManyEvents. With `sampleUntil` false the samples due at
    // `until` wait for the next run, which takes them once that instant
    // has settled again (the analogue side drives nets at 0 from its
    // operating point, solved after the digital instant 0).
    RunEnd run(Picoseconds until, bool sampleUntil = true);
    static constexpr int kMaxDeltas = 10000;
    static constexpr int64_t kMaxEventsAtInstant = 10000000;
    static constexpr uint64_t kMaxEvents = 1000000000;
    void limitEvents(uint64_t events) { maxEvents_ = events; }   // kMaxEvents unless set
    // kMaxDeltas and kMaxEventsAtInstant unless set: a lone part with
    // nothing connected has no nets to oscillate, only callbacks at one
    // instant, which the library's own rule ends (velmo/instant_callbacks.h).
    void limitInstant(int deltas, int64_t events) {
        maxDeltas_ = deltas;
        maxEventsAtInstant_ = events;
    }

    // Called about every `every` events with the current time, so a caller
    // can show progress; nothing when unset.
    void onProgress(void (*report)(void* context, Picoseconds now), void* context);

    uint64_t eventCount() const { return events_; }
    // Work an element does for the kernel beyond its wake-ups and drives
    // (a part told of a net change on each of its pins there) counts
    // towards the event limits as `count` events.
    void countDeliveries(uint64_t count) { events_ += count; }
    // Reports progress now, for work beside the kernel that makes no events
    // (the analogue solver's steps).
    void reportProgress() const {
        if (progress_ != nullptr) progress_(progressContext_, now_);
    }

private:
    // What an event touches, packed; names live apart (netNames_,
    // driverOwners_) as only messages read them.
    struct Net {
        NetState state;
        bool dirty = false;
        bool fighting = false;
        // Drivers by strength (weak, strong) and level (low, high, undefined).
        int32_t count[2][3] = {};
        uint32_t fights = 0;
        uint64_t changedInDelta = 0;   // deltas_ when its level last changed
        struct Watch {
            NetWatcher* watcher;
            DriverId unlessDriving;   // -1: always told
            int32_t tag;              // kNoTag: told through netChanged
        };
        std::vector<Watch> watchers;
    };
    struct Driver {
        NetId net;
        Drive value;
    };
    struct WakeUp {
        Element* element;
        int64_t tag;
        uint64_t sequence;
    };
    using DriveChange = std::pair<DriverId, Drive>;
    // Events asked for one after the other for one time, in that order,
    // each kind in the list the instant takes it into, so that taking a
    // bucket is mostly a swap. Many events share a time (a part's drives
    // TPD after an edge), so the queue is a heap of buckets; buckets of one
    // time come out in the order they were started, which keeps every
    // event in request order. Buckets are reused with their capacity: the
    // steady state allocates nothing.
    struct Bucket {
        std::vector<WakeUp> wakes;
        std::vector<DriveChange> drives;
        std::vector<WakeUp> samples;
    };
    struct BucketRef {
        Picoseconds time;
        uint64_t started;
        size_t bucket;
        bool operator>(const BucketRef& o) const { return time != o.time ? time > o.time : started > o.started; }
    };
    Bucket& bucketAt(Picoseconds at);
    void driveLater(DriverId driver, Drive value, Picoseconds at);
    void wakeLater(Picoseconds at, Element* element, int64_t tag);
    void takeDueEvents();
    void processPhase();
    void updatePhase();
    void apply(DriverId driver, Drive value);   // a drive that changes the driver's value
    void resolve(NetId net);
    void takeSamples();

    std::vector<Net> nets_;
    std::vector<std::string> netNames_;
    std::vector<Driver> drivers_;
    std::vector<std::string> driverOwners_;
    std::vector<BucketRef> heap_;               // a min-heap
    std::vector<Bucket> buckets_;
    std::vector<size_t> freeBuckets_;
    Picoseconds lastTime_ = -1;                 // the bucket the last push went to
    size_t lastBucket_ = 0;
    std::vector<WakeUp> wakesNow_, wakesNext_;  // this delta's, the next delta's
    std::vector<DriveChange> drivesNow_;
    std::vector<NetId> dirtyNets_;
    std::vector<WakeUp> samplesNow_;
    Picoseconds now_ = 0;
    int delta_ = 0;
    bool started_ = false;
    uint64_t sequence_ = 0;
    uint64_t events_ = 0;
    uint64_t maxEvents_ = kMaxEvents;
    int maxDeltas_ = kMaxDeltas;
    int64_t maxEventsAtInstant_ = kMaxEventsAtInstant;
    uint64_t deltas_ = 0;                       // delta cycles run, over all instants
    uint64_t instantStart_ = 0;                 // deltas_ when this instant began
    // driversOf's index, built when first asked (messages only): the
    // drivers of net n are byNet_[netStart_[n] .. netStart_[n + 1]).
    mutable std::vector<int32_t> netStart_;
    mutable std::vector<DriverId> byNet_;
    DriveObserver* driveObserver_ = nullptr;
    FightObserver* fightObserver_ = nullptr;
    void (*progress_)(void*, Picoseconds) = nullptr;
    void* progressContext_ = nullptr;
};

}  // namespace velmo::testbench
