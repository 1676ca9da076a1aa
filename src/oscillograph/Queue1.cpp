// The sample queue: a singly linked list from the oldest (Head) to the newest (Tail) sample.

#include "Oscillograph02.h"

#include "Dialogs.h"

TQueue1::TQueue1(Dialogs& messages) : Messages(messages) {}

TQueue1::~TQueue1() {
    Clear();
}

void TQueue1::Append(Extended Value) {
    auto node = std::make_unique<TItem1>();
    node->Value = Value;
    TItem1* added = node.get();
    if (Tail == nullptr) {
        Head = std::move(node);
        Tail = added;
        Cursor = added;
        Count = 1;
        return;
    }
    Tail->Next = std::move(node);
    Tail = added;
    ++Count;
}

void TQueue1::RemoveHead() {
    if (!Head) {
        Tail = nullptr;
        Cursor = nullptr;
        Count = 0;
        return;
    }
    std::unique_ptr<TItem1> old = std::move(Head);
    if (!old->Next) {
        Tail = nullptr;
        Cursor = nullptr;
        Count = 0;
        return; // old is destroyed here
    }
    Head = std::move(old->Next);
    if (Cursor == old.get())
        Cursor = Head.get();
    --Count;
    // The count has gone out of step with the list; say so, but finish the removal.
    if (Count < 1)
        Messages.Message(TMsgKind::mtPlain, QStringLiteral("Авария Queue"), TMsgButtons::mbOK);
}

void TQueue1::Add(Extended Value) {
    Append(Value);
    if (Count > Capacity)
        RemoveHead();
}

bool TQueue1::Seek(TSeekMode Kind) {
    if (!Head) {
        Cursor = nullptr;
        return false;
    }
    switch (Kind) {
    case TSeekMode::Head:
        Cursor = Head.get();
        return true;
    case TSeekMode::Next:
        if (Cursor == nullptr)
            return false;
        Cursor = Cursor->Next.get();
        return Cursor != nullptr;
    default:
        return false;
    }
}

Extended TQueue1::Current() const {
    return Cursor != nullptr ? Cursor->Value : Extended(0);
}

void TQueue1::Clear() {
    // One node at a time, so a long chain never unwinds recursively.
    while (Head)
        RemoveHead();
}

void TQueue1::SetCapacity(std::int32_t N) {
    if (N <= 0)
        return;
    Clear();
    Capacity = N;
}
