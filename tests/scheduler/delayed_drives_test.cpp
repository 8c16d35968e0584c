// The table of drives waiting for their delay against a plain map: ids
// that follow one another, ids far apart that share a home slot or repeat,
// drives carried out in another order than queued, and the table growing
// with entries in it.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "scheduler/delayed_drives.h"

namespace velmo {
namespace {

TEST(DelayedDrives, FindsAndTakesWhatAMapWould) {
    std::mt19937 random(7);
    for (const int32_t spread : {1, 16, 4096, 1 << 20}) {
        DelayedDrives table;
        std::map<int32_t, PinDrive> expected;
        uint32_t serial = 0;
        for (int step = 0; step < 20000; ++step) {
            const bool queue = expected.empty() || random() % 3 != 0;
            if (queue) {
                // Ids a multiple of `spread` apart collide in a small table.
                const auto low = static_cast<int32_t>((serial++ * static_cast<uint32_t>(spread)) & 0xFFFFFF);
                const int32_t id = 0x20000000 | low;
                const PinDrive drive{static_cast<int32_t>(random() % 64), random() % 2 ? DriveCode::High : DriveCode::Low};
                table.put(id, drive);
                expected[id] = drive;
            } else {
                auto it = expected.begin();
                std::advance(it, static_cast<long>(random() % expected.size()));
                PinDrive drive{};
                ASSERT_TRUE(table.take(it->first, drive)) << spread << " " << step;
                EXPECT_EQ(drive.pin, it->second.pin);
                EXPECT_EQ(drive.code, it->second.code);
                expected.erase(it);
            }
            ASSERT_EQ(table.size(), expected.size());
        }
        for (const auto& [id, drive] : expected) {
            const PinDrive* found = table.find(id);
            ASSERT_NE(found, nullptr) << spread;
            EXPECT_EQ(found->pin, drive.pin);
        }
    }
}

TEST(DelayedDrives, ASecondDriveUnderOneIdReplacesTheFirst) {
    DelayedDrives table;
    PinDrive drive{};
    EXPECT_FALSE(table.take(0x20000005, drive));
    table.put(0x20000005, {1, DriveCode::High});
    table.put(0x20000005, {2, DriveCode::Low});
    EXPECT_EQ(table.size(), 1u);
    ASSERT_TRUE(table.take(0x20000005, drive));
    EXPECT_EQ(drive.pin, 2);
    EXPECT_FALSE(table.take(0x20000005, drive));
    EXPECT_EQ(table.find(0x20000005), nullptr);
}

}  // namespace
}  // namespace velmo
