/*
 * Tests the static data store, which holds elements by value type and id and wraps each value in a
 * property that callers can subscribe to. Reads, writes and deletes go through DataMgr, and a
 * write or delete also reaches the subscribers of that element. Two tests use BindableProperty
 * alone, for notification and text. The fixture resets the store around each test, so ids can be
 * reused freely between them.
 */
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/rules/BeadSkin.h"
#include "game/rules/Beads.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using game::BeadSkin;
using game::BindableProperty;
using game::DataMgr;
using game::PropertyId;

class DataMgrStore : public pbtest::DataFixture {};

TEST_F(DataMgrStore, ReadingAMissingElementCreatesItWithTheDefault) {
    EXPECT_EQ(DataMgr::Get<int>(7), 0);
    EXPECT_TRUE(DataMgr::IsFindItem<int>(7));
    // The serialized text shows that the read really stored an element and did not just return a
    // default.
    EXPECT_NE(DataMgr::SerializeDocument().find("{\"id\":7,\"value\":0}"), std::string::npos);
    // An element read before the defaults keeps its value through them.
    EXPECT_EQ(DataMgr::Get<int>(PropertyId::AudioToggle), 0);
    // Fills in only the properties that are absent: AudioToggle was created as 0 by the read above
    // and stays 0, while MusicToggle receives its initial 1.
    DataMgr::TryInitProperty();
    EXPECT_EQ(DataMgr::Get<int>(PropertyId::AudioToggle), 0);
    EXPECT_EQ(DataMgr::Get<int>(PropertyId::MusicToggle), 1);
}

TEST_F(DataMgrStore, EverySetNotifiesAndBindCanCallAtOnce) {
    std::vector<int> seen;
    // The same Action object is passed to Bind and Unbind, which is how a subscription is found
    // again.
    game::Action<int> record([&](int v) { seen.push_back(v); });
    DataMgr::SetValue<int>(3, 5);
    DataMgr::Bind<int>(3, record);  // isCallNow: the current value at once
    DataMgr::SetValue<int>(3, 2);
    DataMgr::SetValue<int>(3, 2);  // equal values notify too
    // The 5 was set before binding and arrives through the immediate call; the two equal writes
    // give the other entries.
    EXPECT_EQ(seen, (std::vector<int>{5, 2, 2}));

    DataMgr::Bind<int>(3, record, false);  // bound twice: called twice, no call now
    DataMgr::SetValue<int>(3, 1);
    EXPECT_EQ(seen, (std::vector<int>{5, 2, 2, 1, 1}));
    // Removes one of the two subscriptions, so the next write adds one entry and brings the total
    // from five to six.
    DataMgr::Unbind<int>(3, record);
    DataMgr::SetValue<int>(3, 0);
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(seen.size(), 6u);
    DataMgr::Unbind<int>(3, record);
    DataMgr::Unbind<int>(3, record);             // not subscribed: nothing
    DataMgr::Bind<int>(3, game::Action<int>());  // empty: nothing, no error
    DataMgr::SetValue<int>(3, 9);
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(DataMgrStore, SubscribersChangedDuringANotificationCountFromTheNextOne) {
    BindableProperty<int> prop;
    int lateCalls = 0, firstCalls = 0;
    game::Action<int> late([&](int) { ++lateCalls; });
    game::Action<int> first;
    first = game::Action<int>([&](int) {
        ++firstCalls;
        // Each run of first binds late once more. At the second write late is subscribed once and
        // runs once; the copy added during that write waits for the next.
        prop.Bind(late, false);
    });
    prop.Bind(first, false);
    prop.SetValue(1);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(lateCalls, 0);
    prop.SetValue(2);
    EXPECT_EQ(lateCalls, 1);
}

TEST_F(DataMgrStore, AddDataKeepsTheFirstOfADuplicateAndIdsArePerType) {
    LogCapture log;
    DataMgr::SetValue<int>(3, 1);
    // The offered value 2 differs from the stored 1, so the read below shows which of them was
    // kept.
    DataMgr::AddData(std::make_shared<DataMgr::Property<int>>(2), typeid(int), 3);
    EXPECT_EQ(log.Count(LogLevel::Warning, "已存在相同的数据id: 3"), 1);
    EXPECT_EQ(DataMgr::Get<int>(3), 1);

    auto skin = std::make_shared<BeadSkin>();
    skin->Id = 3;
    DataMgr::SetValue<BeadSkin>(3, skin);
    // The int and the BeadSkin share id 3 without replacing each other.
    EXPECT_EQ(DataMgr::Get<int>(3), 1);
    EXPECT_EQ(DataMgr::Get<BeadSkin>(3), skin);  // the same object, shared
}

TEST_F(DataMgrStore, GetAllDistinguishesAnAbsentTypeFromAnEmptyOne) {
    EXPECT_FALSE(DataMgr::GetAll<BeadSkin>().has_value());
    DataMgr::SetValue<int>(1, 4);
    DataMgr::SetValue<int>(2, 5);
    DataMgr::SetValue<int>(9, 6);
    EXPECT_EQ(*DataMgr::GetAll<int>(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(*DataMgr::GetAll<int>([](int v) { return v > 4; }), (std::vector<int>{5, 6}));
    // Two stored values pass the test, 5 and 6, and the first in insertion order is returned; with
    // no match, as in the next line, the type's default comes back.
    EXPECT_EQ(DataMgr::Get<int>(std::function<bool(const int&)>([](int v) { return v > 4; })), 5);
    EXPECT_EQ(DataMgr::Get<int>(std::function<bool(const int&)>([](int v) { return v > 100; })), 0);
    DataMgr::DeleteValue<int>(1);
    DataMgr::DeleteValue<int>(2);
    DataMgr::DeleteValue<int>(9);
    // Deleting the last element leaves an empty list for the type, while AllRemove drops the type
    // itself and GetAll then has no value.
    ASSERT_TRUE(DataMgr::GetAll<int>().has_value());
    EXPECT_TRUE(DataMgr::GetAll<int>()->empty());
    DataMgr::AllRemove<int>();
    EXPECT_FALSE(DataMgr::GetAll<int>().has_value());
}

TEST_F(DataMgrStore, DeleteShowsTheDefaultToSubscribersThenRemoves) {
    std::vector<int> seen;
    DataMgr::SetValue<int>(4, 1);
    // Bound without an immediate call, so the single 0 recorded below can only come from the
    // delete.
    DataMgr::Bind<int>(4, game::Action<int>([&](int v) { seen.push_back(v); }), false);
    DataMgr::DeleteValue<int>(4);
    EXPECT_EQ(seen, (std::vector<int>{0}));
    EXPECT_FALSE(DataMgr::IsFindItem<int>(4));
}

TEST_F(DataMgrStore, SetValueIfEmptyKeepsTheStoredRecord) {
    auto first = std::make_shared<game::Beads>();
    DataMgr::SetValueIfEmpty<game::Beads>(9999, first);
    DataMgr::SetValueIfEmpty<game::Beads>(9999, std::make_shared<game::Beads>());
    EXPECT_EQ(DataMgr::Get<game::Beads>(9999), first);
    // A record type never set reads as none.
    EXPECT_EQ(DataMgr::Get<BeadSkin>(42), nullptr);
}

// The store finds elements by id through an index: a delete moves the later ones, and
// each must still be found (and a deleted id be free again), and many elements of one type
// still refuse a repeated record id.
TEST_F(DataMgrStore, IdsStayFoundAfterADeleteAndRepeatsAreRefusedAtAnySize) {
    // Values are derived from ids so that a stale index shows up. After ids 3 and 0 are deleted,
    // id 4 sits in position 2 and position 4 holds id 6, so an outdated lookup of 4 would read 60
    // instead of 40.
    for (int id = 0; id < 2000; ++id) DataMgr::SetValue<int>(id, id * 10);
    DataMgr::DeleteValue<int>(3);
    DataMgr::DeleteValue<int>(0);
    EXPECT_FALSE(DataMgr::IsFindItem<int>(3));
    for (int id : {1, 2, 4, 999, 1999}) EXPECT_EQ(DataMgr::GetCache<int>(id)->Value(), id * 10) << id;
    DataMgr::SetValue<int>(3, 7);
    EXPECT_EQ(DataMgr::Get<int>(3), 7);
    EXPECT_EQ(DataMgr::GetAll<int>()->back(), 7);  // at the end, in insertion order

    LogCapture log;
    for (int id = 0; id < 2000; ++id)
        DataMgr::AddData(std::make_shared<DataMgr::Property<BeadSkin>>(std::make_shared<BeadSkin>(BeadSkin{id})),
                         typeid(BeadSkin), id);
    // The record carries Id -1 but is filed under 1500, so an accepted duplicate would be visible
    // in the Id read below.
    DataMgr::AddData(std::make_shared<DataMgr::Property<BeadSkin>>(std::make_shared<BeadSkin>(BeadSkin{-1})),
                     typeid(BeadSkin), 1500);
    EXPECT_EQ(DataMgr::Get<BeadSkin>(1500)->Id, 1500);
    // One entry in total also proves that the 2000 distinct ids were added without a warning.
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "已存在相同的数据id: 1500"), 1);
}

TEST_F(DataMgrStore, ToStringGivesTheValuesText) {
    EXPECT_EQ(BindableProperty<int>(12).ToString(), "12");
    EXPECT_EQ(BindableProperty<std::string>("功德").ToString(), "功德");
    auto skin = std::make_shared<BeadSkin>();
    skin->Id = 201;
    EXPECT_EQ(
        BindableProperty<std::shared_ptr<BeadSkin>>(skin).ToString(),
        "{\"Id\":201,\"UnlockLevel\":0,\"UnlockAd\":0,\"proficiencyExp\":0,\"proficiencyStar\":0,\"SkinType\":0}");
}

TEST_F(DataMgrStore, ResetEmptiesEverything) {
    DataMgr::SetValue<int>(1, 1);
    // Gives Reset more than elements to clear, so the checks below do not pass merely because
    // nothing had happened.
    DataMgr::OnGameStartup("someone");
    DataMgr::Reset();
    EXPECT_TRUE(DataMgr::IsEmpty());
    EXPECT_EQ(DataMgr::FileName(), "");
    EXPECT_FALSE(DataMgr::IsLoadPending());
}

}  // namespace
