// Typed containers of the client: ordered maps from 32-bit and 64-bit
// integer keys to object pointers (red-black trees), lists of (key, object)
// pairs with an optional tree index, a list of (key, method) pairs and a
// typed object list. None of them locks: their owners serialise access.
//
// Objects are held by pointer. A container frees its objects only where
// OwnsObjects says so (trees on Clear and destruction, lists on destruction).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {

namespace detail {
// A random number in 0 .. range-1 (range > 0).
std::int32_t CollectionRandom(std::int32_t range);
// How many random draws GetUniqueId makes before it searches in order.
inline constexpr int kUniqueIdDraws = 64;
}  // namespace detail

enum class TRBColor { rbBlack, rbRed };

template <class Key, class T>
struct TRBNodeOf {
    T* Item = nullptr;
    Key key = 0;
    TRBNodeOf* Left = nullptr;
    TRBNodeOf* Right = nullptr;
    TRBColor Color = TRBColor::rbBlack;
    TRBNodeOf* Parent = nullptr;
};

// Red-black tree from signed integer keys to objects. Each tree has its own
// black sentinel (FLeaf) standing for every missing child and for the
// root's parent.
template <class Key, class T>
class TRBTreeOf {
public:
    using Node = TRBNodeOf<Key, T>;

    TRBTreeOf() {
        FLeaf = new Node;
        FLeaf->Left = FLeaf->Right = FLeaf->Parent = FLeaf;
        FRoot = FLeaf;
    }
    TRBTreeOf(const TRBTreeOf&) = delete;
    TRBTreeOf& operator=(const TRBTreeOf&) = delete;
    ~TRBTreeOf() {
        Clear();
        delete FLeaf;
    }

    bool OwnsObjects = false;

    // Inserts the key; a key already present leaves the tree unchanged.
    void Add(Key val, T* AnObject) {
        Node* parent = FLeaf;
        Node* x = FRoot;
        while (x != FLeaf) {
            parent = x;
            if (val < x->key) x = x->Left;
            else if (val > x->key) x = x->Right;
            else return;
        }
        Node* z = new Node;
        z->Item = AnObject;
        z->key = val;
        z->Left = z->Right = FLeaf;
        z->Color = TRBColor::rbRed;
        z->Parent = parent;
        if (parent == FLeaf) FRoot = z;
        else if (val < parent->key) parent->Left = z;
        else parent->Right = z;
        InsertFixup(z);
        ++FCount;
    }

    bool Find(Key val, T*& AnObject) const {
        Node* n = Search(val);
        AnObject = n != FLeaf ? n->Item : nullptr;
        return n != FLeaf;
    }
    T* Find(Key val) const {
        T* o = nullptr;
        Find(val, o);
        return o;
    }

    // Removes the key and returns its object; null when absent.
    T* Remove(Key val) {
        Node* z = Search(val);
        if (z == FLeaf) return nullptr;
        T* result = z->Item;
        // The node that leaves: z itself, or its in-order successor whose
        // key and object then move into z.
        Node* y = (z->Left == FLeaf || z->Right == FLeaf) ? z : Minimum(z->Right);
        Node* x = y->Left != FLeaf ? y->Left : y->Right;
        x->Parent = y->Parent;
        if (y->Parent == FLeaf) FRoot = x;
        else if (y == y->Parent->Left) y->Parent->Left = x;
        else y->Parent->Right = x;
        if (y != z) {
            z->key = y->key;
            z->Item = y->Item;
            // The iteration position follows the key that moved.
            if (FCurrentNode == y) FCurrentNode = z;
            else if (FCurrentNode == z) FCurrentNode = nullptr;
        } else if (FCurrentNode == z) {
            FCurrentNode = nullptr;
        }
        if (y->Color == TRBColor::rbBlack) RemoveFixup(x);
        FLeaf->Parent = FLeaf;
        FLeaf->Color = TRBColor::rbBlack;
        delete y;
        --FCount;
        return result;
    }

    // Frees every node (and every object when OwnsObjects).
    void Clear() {
        FreeSubtree(FRoot);
        FRoot = FLeaf;
        FCount = 0;
        FCurrentNode = nullptr;
    }

    int GetCount() const { return FCount; }
    int count() const { return FCount; }
    bool IsSorted() const { return true; }

    // Object of the largest key (null when empty) and the largest key (0).
    T* Last() const { return FRoot == FLeaf ? nullptr : Maximum(FRoot)->Item; }
    Key LastValue() const { return FRoot == FLeaf ? 0 : Maximum(FRoot)->key; }

    // A random number in 0 .. range-1 that is not a key; -1 when every
    // number of the range is taken (or the range is empty).
    std::int32_t GetUniqueId(std::int32_t range) const {
        if (range <= 0) return -1;
        for (int i = 0; i < detail::kUniqueIdDraws; ++i) {
            std::int32_t id = detail::CollectionRandom(range);
            if (Search(id) == FLeaf) return id;
        }
        for (std::int32_t id = 0; id < range; ++id)
            if (Search(id) == FLeaf) return id;
        return -1;
    }

    // In-order iteration, smallest key first. Removing the current key
    // ends the iteration (Next gives null until the next Reset).
    void Reset() { FCurrentNode = FLeaf; }
    bool HasNext() const {
        if (FCurrentNode == nullptr) return false;
        if (FCurrentNode == FLeaf) return FRoot != FLeaf;
        return Successor(FCurrentNode) != FLeaf;
    }
    T* Next() {
        if (FCurrentNode == nullptr) return nullptr;
        FCurrentNode = FCurrentNode == FLeaf ? (FRoot == FLeaf ? FLeaf : Minimum(FRoot))
                                             : Successor(FCurrentNode);
        return FCurrentNode == FLeaf ? nullptr : FCurrentNode->Item;
    }
    T* Current() const {
        return FCurrentNode == nullptr || FCurrentNode == FLeaf ? nullptr : FCurrentNode->Item;
    }
    Key CurrentId() const {
        return FCurrentNode == nullptr || FCurrentNode == FLeaf ? 0 : FCurrentNode->key;
    }

    // Checks the tree's structure: order, parent links, colours, equal black
    // heights, count and sentinel. Returns an empty text when all hold.
    std::string CheckInvariants() const {
        std::string why;
        if (FLeaf->Color != TRBColor::rbBlack || FLeaf->Item != nullptr || FLeaf->key != 0 ||
            FLeaf->Left != FLeaf || FLeaf->Right != FLeaf || FLeaf->Parent != FLeaf)
            return "sentinel changed";
        if (FRoot->Color != TRBColor::rbBlack) return "root is red";
        if (FRoot != FLeaf && FRoot->Parent != FLeaf) return "root has a parent";
        int nodes = 0;
        Check(FRoot, nullptr, nullptr, nodes, why);
        if (why.empty() && nodes != FCount) why = "count differs from the nodes";
        return why;
    }

private:
    Node* Search(Key val) const {
        Node* x = FRoot;
        while (x != FLeaf && x->key != val) x = val < x->key ? x->Left : x->Right;
        return x;
    }
    Node* Minimum(Node* x) const {
        while (x->Left != FLeaf) x = x->Left;
        return x;
    }
    Node* Maximum(Node* x) const {
        while (x->Right != FLeaf) x = x->Right;
        return x;
    }
    Node* Successor(Node* x) const {
        if (x->Right != FLeaf) return Minimum(x->Right);
        Node* p = x->Parent;
        while (p != FLeaf && x == p->Right) {
            x = p;
            p = p->Parent;
        }
        return p;
    }
    static Node*& Child(Node* n, bool left) { return left ? n->Left : n->Right; }
    // Rotates x down to the left (its right child rises) or to the right.
    void Rotate(Node* x, bool toLeft) {
        Node* y = Child(x, !toLeft);
        Child(x, !toLeft) = Child(y, toLeft);
        if (Child(y, toLeft) != FLeaf) Child(y, toLeft)->Parent = x;
        y->Parent = x->Parent;
        if (x->Parent == FLeaf) FRoot = y;
        else Child(x->Parent, x == x->Parent->Left) = y;
        Child(y, toLeft) = x;
        x->Parent = y;
    }
    void InsertFixup(Node* z) {
        while (z->Parent->Color == TRBColor::rbRed) {
            Node* gp = z->Parent->Parent;
            bool leftSide = z->Parent == gp->Left;
            Node* uncle = leftSide ? gp->Right : gp->Left;
            if (uncle->Color == TRBColor::rbRed) {
                z->Parent->Color = TRBColor::rbBlack;
                uncle->Color = TRBColor::rbBlack;
                gp->Color = TRBColor::rbRed;
                z = gp;
                continue;
            }
            if (z == (leftSide ? z->Parent->Right : z->Parent->Left)) {
                z = z->Parent;
                Rotate(z, leftSide);
            }
            z->Parent->Color = TRBColor::rbBlack;
            gp->Color = TRBColor::rbRed;
            Rotate(gp, !leftSide);
        }
        FRoot->Color = TRBColor::rbBlack;
    }
    void RemoveFixup(Node* x) {
        while (x != FRoot && x->Color == TRBColor::rbBlack) {
            bool leftSide = x == x->Parent->Left;
            Node* p = x->Parent;
            Node* w = leftSide ? p->Right : p->Left;
            if (w->Color == TRBColor::rbRed) {
                w->Color = TRBColor::rbBlack;
                p->Color = TRBColor::rbRed;
                Rotate(p, leftSide);
                w = leftSide ? p->Right : p->Left;
            }
            Node* nearN = leftSide ? w->Left : w->Right;
            Node* farN = leftSide ? w->Right : w->Left;
            if (nearN->Color == TRBColor::rbBlack && farN->Color == TRBColor::rbBlack) {
                w->Color = TRBColor::rbRed;
                x = p;
                continue;
            }
            if (farN->Color == TRBColor::rbBlack) {
                nearN->Color = TRBColor::rbBlack;
                w->Color = TRBColor::rbRed;
                Rotate(w, !leftSide);
                w = leftSide ? p->Right : p->Left;
            }
            w->Color = p->Color;
            p->Color = TRBColor::rbBlack;
            (leftSide ? w->Right : w->Left)->Color = TRBColor::rbBlack;
            Rotate(p, leftSide);
            x = FRoot;
        }
        x->Color = TRBColor::rbBlack;
    }
    void FreeSubtree(Node* n) {
        // Post-order without recursion depth concerns: trees stay balanced.
        if (n == FLeaf) return;
        FreeSubtree(n->Left);
        FreeSubtree(n->Right);
        if (OwnsObjects) delete n->Item;
        delete n;
    }
    // Returns the black height of the subtree, filling `why` on a fault.
    int Check(const Node* n, const Key* lo, const Key* hi, int& nodes, std::string& why) const {
        if (n == FLeaf) return 1;
        ++nodes;
        if ((lo && !(n->key > *lo)) || (hi && !(n->key < *hi))) why = "keys out of order";
        if (n->Left != FLeaf && n->Left->Parent != n) why = "broken parent link";
        if (n->Right != FLeaf && n->Right->Parent != n) why = "broken parent link";
        if (n->Color == TRBColor::rbRed &&
            (n->Left->Color == TRBColor::rbRed || n->Right->Color == TRBColor::rbRed))
            why = "red node with a red child";
        if (!why.empty()) return 0;
        int l = Check(n->Left, lo, &n->key, nodes, why);
        int r = Check(n->Right, &n->key, hi, nodes, why);
        if (why.empty() && l != r) why = "black heights differ";
        return l + (n->Color == TRBColor::rbBlack ? 1 : 0);
    }

    Node* FRoot;
    Node* FLeaf;
    int FCount = 0;
    Node* FCurrentNode = nullptr;  // none until the first Reset
};

template <class T>
using TRBTree = TRBTreeOf<std::int32_t, T>;
template <class T>
using TRBTree64 = TRBTreeOf<std::int64_t, T>;

// List of (key, object) entries in list order, with an optional tree index
// that holds each key once with the object of the first entry added under
// it. Deleting any entry with a key removes that key from the index.
template <class Key, class T>
class TQelKeyListOf {
public:
    struct Entry {
        Key key;
        T* object;
    };

    // A simple list (no index) unless SimpleList is false.
    explicit TQelKeyListOf(bool SimpleList = true) : FSimpleList(SimpleList) {
        if (!FSimpleList) RBTree = new TRBTreeOf<Key, T>;
    }
    TQelKeyListOf(const TQelKeyListOf&) = delete;
    TQelKeyListOf& operator=(const TQelKeyListOf&) = delete;
    ~TQelKeyListOf() {
        if (OwnsObjects)
            for (auto it = FList.rbegin(); it != FList.rend(); ++it) delete it->object;
        delete RBTree;
    }

    bool OwnsObjects = false;
    bool SimpleList() const { return FSimpleList; }
    int Count() const { return static_cast<int>(FList.size()); }

    Key Get(int Index) const { return At(Index).key; }
    void Put(int Index, Key val) {
        Entry& e = At(Index);
        Unindex(e.key);
        e.key = val;
        Index_(e.key, e.object);
    }
    T* GetObject(int Index) const { return At(Index).object; }
    void PutObject(int Index, T* AnObject) {
        Entry& e = At(Index);
        e.object = AnObject;
        // The index keeps the object of the first entry with the key.
        T* indexed = nullptr;
        if (RBTree && IndexOfFirstKey(e.key) == Index && RBTree->Find(e.key, indexed)) {
            RBTree->Remove(e.key);
            RBTree->Add(e.key, AnObject);
        }
    }

    int Add(Key val) { return AddObject(val, nullptr); }
    int AddObject(Key val, T* AnObject) {
        FList.push_back({val, AnObject});
        Index_(val, AnObject);
        return Count() - 1;
    }
    void Insert(int Index, Key val) { InsertObject(Index, val, nullptr); }
    void InsertObject(int Index, Key val, T* AnObject) {
        if (Index < 0 || Index > Count()) throw std::out_of_range("list index out of bounds");
        FList.insert(FList.begin() + Index, Entry{val, AnObject});
        Index_(val, AnObject);
    }
    // Every entry whose key is at least val gets key+1, then the new entry
    // is inserted at position val.
    void PushInsertObject(Key val, T* AnObject) {
        if (val < 0 || val > static_cast<Key>(Count()))
            throw std::out_of_range("list index out of bounds");
        for (auto& e : FList)
            if (e.key >= val) Unindex(e.key);
        for (auto& e : FList)
            if (e.key >= val) ++e.key;
        for (auto& e : FList)
            if (e.key > val) Index_(e.key, e.object);
        InsertObject(static_cast<int>(val), val, AnObject);
    }

    Key First() const { return At(0).key; }
    T* FirstObject() const { return At(0).object; }
    Key Last() const { return At(Count() - 1).key; }
    T* LastObject() const { return At(Count() - 1).object; }

    int IndexOf(Key val) const { return IndexOfFirstKey(val); }
    int IndexOfObject(const T* AnObject) const {
        for (int i = 0; i < Count(); ++i)
            if (FList[i].object == AnObject) return i;
        return -1;
    }
    T* GetObjectById(Key Id) const {
        if (RBTree) return RBTree->Find(Id);
        int i = IndexOfFirstKey(Id);
        return i < 0 ? nullptr : FList[i].object;
    }

    // Removes the first entry with that key; its former position or -1.
    int Remove(Key val) {
        int i = IndexOfFirstKey(val);
        if (i >= 0) Delete(i);
        return i;
    }
    void RemoveByIndex(int Index) { Delete(Index); }
    void Delete(int Index) {
        Entry& e = At(Index);
        Unindex(e.key);
        FList.erase(FList.begin() + Index);
    }
    // Frees every entry (objects stay) and empties the index.
    void Clear() {
        FList.clear();
        if (RBTree) RBTree->Clear();
    }

    // A random number in 0 .. range-1 that is no key; -1 when none is free.
    std::int32_t GetUniqueId(std::int32_t range) const {
        if (range <= 0) return -1;
        for (int i = 0; i < detail::kUniqueIdDraws; ++i) {
            std::int32_t id = detail::CollectionRandom(range);
            if (IndexOfFirstKey(id) < 0) return id;
        }
        for (std::int32_t id = 0; id < range; ++id)
            if (IndexOfFirstKey(id) < 0) return id;
        return -1;
    }

    // Keys in list order, decimal, joined by ",".
    std::string Text() const {
        std::string s;
        for (const auto& e : FList) {
            if (!s.empty()) s += ',';
            s += std::to_string(e.key);
        }
        return s;
    }

    // Sorts with the compare function (negative: a before b).
    void Sort(const std::function<int(const Entry&, const Entry&)>& Compare) {
        std::stable_sort(FList.begin(), FList.end(),
                         [&](const Entry& a, const Entry& b) { return Compare(a, b) < 0; });
    }
    // Without a compare function: by key, largest first.
    void Sort() {
        if (Count() > 1) LQuickSort(0, Count() - 1);
    }
    void LQuickSort(int L, int R) {
        if (L < 0 || R >= Count()) throw std::out_of_range("list index out of bounds");
        while (L < R) {
            int i = L, j = R;
            Key pivot = FList[(L + R) / 2].key;
            while (i <= j) {
                while (FList[i].key > pivot) ++i;
                while (FList[j].key < pivot) --j;
                if (i <= j) {
                    std::swap(FList[i], FList[j]);
                    ++i;
                    --j;
                }
            }
            if (L < j) LQuickSort(L, j);
            L = i;
        }
    }

    TRBTreeOf<Key, T>* RBTree = nullptr;  // the index, only when not simple

private:
    Entry& At(int Index) {
        if (Index < 0 || Index >= Count()) throw std::out_of_range("list index out of bounds");
        return FList[Index];
    }
    const Entry& At(int Index) const {
        if (Index < 0 || Index >= Count()) throw std::out_of_range("list index out of bounds");
        return FList[Index];
    }
    int IndexOfFirstKey(Key val) const {
        for (int i = 0; i < Count(); ++i)
            if (FList[i].key == val) return i;
        return -1;
    }
    void Index_(Key val, T* AnObject) {
        if (RBTree) RBTree->Add(val, AnObject);
    }
    void Unindex(Key val) {
        if (RBTree) RBTree->Remove(val);
    }

    bool FSimpleList;
    std::vector<Entry> FList;
};

template <class T>
using TQelIntList = TQelKeyListOf<std::int32_t, T>;
template <class T>
using TqelInt64List = TQelKeyListOf<std::int64_t, T>;

// List of (key, method) entries; the method type is the caller's handler.
template <class Method>
class TqelMethodIntList {
public:
    struct Entry {
        std::int32_t key;
        Method method;
    };

    int Count() const { return static_cast<int>(FList.size()); }
    int Add(std::int32_t val) { return AddMethod(val, Method{}); }
    int AddMethod(std::int32_t val, Method amethod) {
        FList.push_back({val, std::move(amethod)});
        return Count() - 1;
    }
    void Insert(int Index, std::int32_t val) { InsertMethod(Index, val, Method{}); }
    void InsertMethod(int Index, std::int32_t val, Method aMethod) {
        if (Index < 0 || Index > Count()) throw std::out_of_range("list index out of bounds");
        FList.insert(FList.begin() + Index, Entry{val, std::move(aMethod)});
    }
    std::int32_t Get(int Index) const { return At(Index).key; }
    void Put(int Index, std::int32_t val) { At(Index).key = val; }
    const Method& GetMethod(int Index) const { return At(Index).method; }
    void PutMethod(int Index, Method aMethod) { At(Index).method = std::move(aMethod); }
    std::int32_t first() const { return At(0).key; }
    const Method& firstMethod() const { return At(0).method; }
    std::int32_t last() const { return At(Count() - 1).key; }
    const Method& lastMethod() const { return At(Count() - 1).method; }
    int IndexOf(std::int32_t val) const {
        for (int i = 0; i < Count(); ++i)
            if (FList[i].key == val) return i;
        return -1;
    }
    // Removes the first entry with that key; its former position or -1.
    int remove(std::int32_t val) {
        int i = IndexOf(val);
        if (i >= 0) FList.erase(FList.begin() + i);
        return i;
    }
    void Delete(int Index) {
        At(Index);
        FList.erase(FList.begin() + Index);
    }
    void Clear() { FList.clear(); }

private:
    Entry& At(int Index) {
        if (Index < 0 || Index >= Count()) throw std::out_of_range("list index out of bounds");
        return FList[Index];
    }
    const Entry& At(int Index) const {
        if (Index < 0 || Index >= Count()) throw std::out_of_range("list index out of bounds");
        return FList[Index];
    }

    std::vector<Entry> FList;
};

// A typed list of object pointers; it never frees them.
template <class T>
class TqelObjectList {
public:
    int Count() const { return static_cast<int>(FList.size()); }
    T* Get(int Index) const { return FList.at(Check(Index)); }
    void Put(int Index, T* AnObject) { FList.at(Check(Index)) = AnObject; }
    int add(T* AnObject) {
        FList.push_back(AnObject);
        return Count() - 1;
    }
    void insert(int Index, T* AnObject) {
        if (Index < 0 || Index > Count()) throw std::out_of_range("list index out of bounds");
        FList.insert(FList.begin() + Index, AnObject);
    }
    T* first() const { return Get(0); }
    T* last() const { return Get(Count() - 1); }
    int indexof(const T* AnObject) const {
        auto it = std::find(FList.begin(), FList.end(), AnObject);
        return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
    }
    // Removes the first occurrence; its former position or -1.
    int remove(const T* AnObject) {
        int i = indexof(AnObject);
        if (i >= 0) FList.erase(FList.begin() + i);
        return i;
    }
    void Delete(int Index) { FList.erase(FList.begin() + Check(Index)); }
    void Clear() { FList.clear(); }
    // A new list holding the same objects, in order.
    TqelObjectList clone() const { return *this; }

private:
    int Check(int Index) const {
        if (Index < 0 || Index >= Count()) throw std::out_of_range("list index out of bounds");
        return Index;
    }

    std::vector<T*> FList;
};

}  // namespace quorvel
