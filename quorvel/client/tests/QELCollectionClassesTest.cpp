#include "quorvel/client/QELCollectionClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

using namespace quorvel;

namespace {

struct Counted {
    static inline int alive = 0;
    int v;
    explicit Counted(int value) : v(value) { ++alive; }
    ~Counted() { --alive; }
};

// Random adds, removes and finds over a small key range (so that adds hit
// present keys and removes hit absent ones), checked against std::map and
// the tree's own invariants after every operation.
template <class Key>
void RandomizedAgainstMap(std::uint32_t seed) {
    TRBTreeOf<Key, Counted> tree;
    tree.OwnsObjects = true;
    std::map<Key, int> model;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> keyDist(-300, 300);
    std::uniform_int_distribution<int> opDist(0, 9);
    const Key scale = sizeof(Key) == 8 ? Key(1) << 40 : Key(1);
    for (int step = 0; step < 4000; ++step) {
        Key k = static_cast<Key>(keyDist(rng)) * scale;
        int op = opDist(rng);
        if (op < 5) {
            auto* obj = new Counted(step);
            bool fresh = model.emplace(k, step).second;
            tree.Add(k, obj);
            if (!fresh) delete obj;  // the tree dropped it
        } else if (op < 8) {
            Counted* got = tree.Remove(k);
            auto it = model.find(k);
            if (it == model.end()) {
                ASSERT_EQ(got, nullptr);
            } else {
                ASSERT_NE(got, nullptr);
                ASSERT_EQ(got->v, it->second);
                delete got;
                model.erase(it);
            }
        } else {
            Counted* got = nullptr;
            bool found = tree.Find(k, got);
            ASSERT_EQ(found, model.count(k) == 1);
            if (found) ASSERT_EQ(got->v, model[k]);
            else ASSERT_EQ(got, nullptr);
        }
        ASSERT_EQ(tree.CheckInvariants(), "") << "step " << step;
        ASSERT_EQ(tree.GetCount(), static_cast<int>(model.size()));
        ASSERT_EQ(tree.LastValue(), model.empty() ? 0 : model.rbegin()->first);
        if (step % 97 == 0) {
            tree.Reset();
            auto it = model.begin();
            while (tree.HasNext()) {
                Counted* c = tree.Next();
                ASSERT_NE(it, model.end());
                ASSERT_EQ(tree.CurrentId(), it->first);
                ASSERT_EQ(c->v, it->second);
                ++it;
            }
            ASSERT_EQ(it, model.end());
        }
    }
    tree.Clear();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(tree.CheckInvariants(), "");
}

TEST(QelCollections, TreeMatchesMapUnderRandomOperations) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        RandomizedAgainstMap<std::int32_t>(seed);
        RandomizedAgainstMap<std::int64_t>(seed);
    }
}

TEST(QelCollections, TreeEdgeCases) {
    int a = 1, b = 2, c = 3;
    TRBTree<int> t;
    EXPECT_EQ(t.Last(), nullptr);
    EXPECT_EQ(t.LastValue(), 0);
    EXPECT_EQ(t.Next(), nullptr);  // before the first Reset
    EXPECT_FALSE(t.HasNext());
    t.Add(5, &a);
    t.Add(5, &b);  // present: the old object stays
    EXPECT_EQ(t.GetCount(), 1);
    EXPECT_EQ(t.Find(5), &a);
    EXPECT_EQ(t.Remove(6), nullptr);
    t.Add(-7, &c);
    EXPECT_EQ(t.Last(), &a);
    EXPECT_EQ(t.LastValue(), 5);

    t.Reset();
    EXPECT_TRUE(t.HasNext());
    EXPECT_EQ(t.Next(), &c);  // signed order: -7 first
    EXPECT_EQ(t.Next(), &a);
    EXPECT_FALSE(t.HasNext());
    EXPECT_EQ(t.Next(), nullptr);
    EXPECT_EQ(t.Next(), &c);  // starts again at the smallest key

    // Removing the current key ends the iteration instead of leaving a
    // dangling position.
    t.Remove(-7);
    EXPECT_EQ(t.Current(), nullptr);
    EXPECT_EQ(t.Next(), nullptr);

    int id = t.GetUniqueId(2);
    EXPECT_TRUE(id == 0 || id == 1);
    t.Add(0, &a);
    t.Add(1, &b);
    EXPECT_EQ(t.GetUniqueId(2), -1);  // every number taken: no endless loop
}

TEST(QelCollections, IndexedListWithDuplicateKeys) {
    int a = 1, b = 2, c = 3;
    for (bool simple : {true, false}) {
        TQelIntList<int> l(simple);
        EXPECT_EQ(l.Text(), "");
        l.AddObject(4, &a);
        EXPECT_EQ(l.Text(), "4");
        l.AddObject(4, &b);
        l.AddObject(9, &c);
        EXPECT_EQ(l.Text(), "4,4,9");
        EXPECT_EQ(l.GetObjectById(4), &a);
        EXPECT_EQ(l.Remove(77), -1);
        EXPECT_EQ(l.Count(), 3);
        l.Delete(1);  // the second entry with key 4
        // Indexed: the key has left the index although entry 0 still has it.
        EXPECT_EQ(l.GetObjectById(4), simple ? &a : nullptr) << simple;
        EXPECT_EQ(l.IndexOf(4), 0);
        EXPECT_EQ(l.IndexOfObject(&c), 1);
        EXPECT_EQ(l.Remove(9), 1);
        EXPECT_EQ(l.GetObjectById(9), nullptr);
        EXPECT_THROW(l.GetObject(5), std::out_of_range);
    }
}

TEST(QelCollections, PushInsertRekeysTheIndex) {
    int a = 1, b = 2, n = 9;
    TQelIntList<int> l(false);
    l.AddObject(0, &a);
    l.AddObject(1, &b);
    l.PushInsertObject(1, &n);
    EXPECT_EQ(l.Text(), "0,1,2");
    EXPECT_EQ(l.GetObject(1), &n);
    EXPECT_EQ(l.GetObjectById(1), &n);
    EXPECT_EQ(l.GetObjectById(2), &b);
    EXPECT_EQ(l.RBTree->CheckInvariants(), "");
}

TEST(QelCollections, Int64ListSortsLargestFirstAndOwnsObjects) {
    {
        TqelInt64List<Counted> l;
        l.OwnsObjects = true;
        const std::int64_t ids[] = {3, -5, 1LL << 40, 3, 0, 7, -(1LL << 35)};
        for (auto id : ids) l.AddObject(id, new Counted(0));
        l.Sort();
        std::vector<std::int64_t> got;
        for (int i = 0; i < l.Count(); ++i) got.push_back(l.Get(i));
        EXPECT_EQ(got, (std::vector<std::int64_t>{1LL << 40, 7, 3, 3, 0, -5, -(1LL << 35)}));
        l.Sort([](const auto& x, const auto& y) { return x.key < y.key ? -1 : x.key > y.key; });
        EXPECT_EQ(l.First(), -(1LL << 35));
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(QelCollections, MethodAndObjectLists) {
    TqelMethodIntList<std::function<int()>> m;
    m.AddMethod(3, [] { return 30; });
    m.Add(4);
    EXPECT_EQ(m.GetMethod(0)(), 30);
    EXPECT_FALSE(m.lastMethod());
    EXPECT_EQ(m.remove(5), -1);
    EXPECT_EQ(m.remove(4), 1);
    EXPECT_EQ(m.Count(), 1);

    int a = 1, b = 2;
    TqelObjectList<int> o;
    o.add(&a);
    o.add(&b);
    auto copy = o.clone();
    EXPECT_EQ(o.remove(&a), 0);
    EXPECT_EQ(o.remove(&a), -1);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.first(), &a);
}

}  // namespace
