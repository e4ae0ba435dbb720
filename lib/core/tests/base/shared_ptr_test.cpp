#include "qel/core/instance_validator.h"
#include "qel/core/shared_ptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> live_objects{0};

struct Base {
  Base() { ++live_objects; }
  virtual ~Base() { --live_objects; }
  int value = 7;
};
struct Derived : Base {};
struct Other : Base {};

template <class Ptr>
class CountedPtrTest : public ::testing::Test {};
using PtrTypes = ::testing::Types<Qel::SharedPtr<Base>, Qel::UnlockedSharedPtr<Base>>;
TYPED_TEST_SUITE(CountedPtrTest, PtrTypes);

TYPED_TEST(CountedPtrTest, CountsCopiesAndDeletesAtLastRelease) {
  {
    TypeParam a(new Base);
    EXPECT_EQ(a.use_count(), 1);
    TypeParam b(a);
    TypeParam c;
    c = b;
    EXPECT_EQ(a.use_count(), 3);
    c = a;  // the same object: nothing changes
    a = a;
    EXPECT_EQ(a.use_count(), 3);
    EXPECT_EQ(live_objects, 1);
  }
  EXPECT_EQ(live_objects, 0);
}

TYPED_TEST(CountedPtrTest, BindLeavesOtherHoldersTheOldObject) {
  TypeParam a(new Base);
  TypeParam copy(a);
  Base* old = a.get_rep();
  a.bind(new Base);
  EXPECT_EQ(copy.get_rep(), old);
  EXPECT_EQ(copy.use_count(), 1);
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(live_objects, 2);
  a.bind(nullptr);  // last holder: the object goes, the count stays live
  EXPECT_EQ(live_objects, 1);
  EXPECT_EQ(a.use_count(), 1);
  a.clear();
  EXPECT_EQ(a.get_rep(), nullptr);
  a.bind(new Base);
  EXPECT_EQ(a->value, 7);
  copy.clear();
  a.clear();
  EXPECT_EQ(live_objects, 0);
}

TYPED_TEST(CountedPtrTest, NullDereferenceThrowsWithTheTypeName) {
  TypeParam empty;
  try {
    (void)empty->value;
    FAIL();
  } catch (const Qel::SharedPtrException<Base>& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("attempt to reference null pointer of type ", 0), 0u);
    EXPECT_NE(text.find("Base"), std::string::npos) << text;
  }
}

TEST(SharedPtrTest, ConvertingConstructorChecksTheClass) {
  Qel::SharedPtr<Base> base(new Derived);
  Qel::SharedPtr<Derived> derived(base);
  EXPECT_EQ(base.use_count(), 2);
  EXPECT_THROW(Qel::SharedPtr<Other> wrong(base), std::bad_cast);
  EXPECT_EQ(base.use_count(), 2);
  Qel::SharedPtr<Base> empty;
  Qel::SharedPtr<Derived> from_empty(empty);
  EXPECT_EQ(from_empty.get_rep(), nullptr);
  Qel::SharedPtr<Base> up(derived);  // upward conversion needs no check
  EXPECT_EQ(base.use_count(), 3);
  EXPECT_TRUE(up == base);
  EXPECT_TRUE(up == derived);
  EXPECT_FALSE(empty == base);
  EXPECT_TRUE(empty == nullptr);
  Qel::SharedPtr<Base> assigned;
  assigned = derived;
  EXPECT_EQ(base.use_count(), 4);
  assigned = new Base;  // binds a new object
  EXPECT_EQ(base.use_count(), 3);
}

struct VeryLongNameeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee {};
using LongNamed = VeryLongNameeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee;

TEST(SharedPtrTest, ExceptionTextIsCutAt255Characters) {
  EXPECT_EQ(std::string(Qel::SharedPtrException<LongNamed>().what()).size(),
            255u);
}

TEST(SharedPtrTest, CopyAndReleaseFromEightThreads) {
  Qel::SharedPtr<Base> origin(new Base);
  constexpr int thread_count = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&origin] {
      const Qel::SharedPtr<Base>& shared = origin;
      for (int i = 0; i < 2000; ++i) {
        Qel::SharedPtr<Base> copy(shared);
        Qel::SharedPtr<Base> again;
        again = copy;
        Qel::SharedPtr<Base> derived_view(again);
        EXPECT_EQ(derived_view->value, 7);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(origin.use_count(), 1);
  origin.clear();
  EXPECT_EQ(live_objects, 0);
}

// Records where and how often it is destroyed.
struct Tracked {
  std::atomic<int>* destructions;
  std::thread::id* destroyed_on;
  ~Tracked() {
    *destroyed_on = std::this_thread::get_id();
    ++*destructions;
  }
};

TEST(SharedPtrTest, WorkerThreadAsLastHolderDestroysTheObjectOnceThere) {
  using Ptr = Qel::SharedPtr<Tracked>;
  const std::pair<const char*, std::function<void(Ptr&)>> releases[] = {
      {"going out of scope", [](Ptr& last) { Ptr gone(last); last.clear(); }},
      {"clear", [](Ptr& last) { last.clear(); }},
      {"bind to nothing", [](Ptr& last) { last.bind(nullptr); }},
      {"assignment", [](Ptr& last) { last = Ptr(); }},
  };
  for (const auto& [how, release] : releases) {
    std::atomic<int> destructions{0};
    std::thread::id destroyed_on;
    Ptr origin(new Tracked{&destructions, &destroyed_on});
    std::promise<void> others_gone;
    std::thread worker([held = origin, go = others_gone.get_future(), &release]() mutable {
      go.wait();
      EXPECT_EQ(held.use_count(), 1);
      release(held);
    });
    const std::thread::id worker_id = worker.get_id();
    Ptr copy(origin);
    copy.clear();
    origin.clear();
    EXPECT_EQ(destructions, 0) << how;
    others_gone.set_value();
    worker.join();
    EXPECT_EQ(destructions, 1) << how;
    EXPECT_EQ(destroyed_on, worker_id) << how;
  }
}

struct Client : Qel::InstanceValidator {};
struct SpecialClient : Client {};
struct Unrelated : Qel::InstanceValidator {};

TEST(InstanceValidatorTest, LiveObjectsOfTheRightClass) {
  const Client* none = nullptr;
  EXPECT_FALSE(Qel::InstanceValidator::is_valid<Client>(none));
  auto* client = new Client;
  auto* special = new SpecialClient;
  Unrelated unrelated;
  EXPECT_TRUE(Qel::InstanceValidator::is_valid<Client>(client));
  EXPECT_TRUE(Qel::InstanceValidator::is_valid<Client>(special));
  EXPECT_FALSE(Qel::InstanceValidator::is_valid<SpecialClient>(client));
  EXPECT_FALSE(Qel::InstanceValidator::is_valid<Client>(&unrelated));
  std::ostringstream names;
  Qel::InstanceValidator::list_instances(names);
  EXPECT_NE(names.str().find("SpecialClient"), std::string::npos);
  delete client;
  EXPECT_FALSE(Qel::InstanceValidator::is_valid<Client>(client));
  delete special;
}

}  // namespace
