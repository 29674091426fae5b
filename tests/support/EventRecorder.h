#pragma once
// A window's next handler in tests: records every event number that passed
// the window (with its source, and the source's identifier as it was when
// the event came) and every key that reached the end of the chain.

#include "framework/View.h"

#include <algorithm>
#include <vector>

namespace vorltest {

class EventRecorder : public TEventHandler {
public:
    struct Seen {
        EventNumber number;
        TEventHandler* source;
        IDType sourceIdentifier;
    };
    void DoEvent(EventNumber number, TEventHandler* source, TEvent*) override
    {
        auto* view = dynamic_cast<TView*>(source);
        seen.push_back({ number, source, view ? view->GetIdentifier() : kNoIdentifier });
    }
    void DoKeyEvent(TToolboxEvent* event) override { keys.push_back(event->GetCharacter()); }
    std::vector<EventNumber> Numbers() const
    {
        std::vector<EventNumber> numbers;
        for (const Seen& s : seen)
            numbers.push_back(s.number);
        return numbers;
    }
    int Count(EventNumber number) const
    {
        return int(std::count_if(seen.begin(), seen.end(), [number](const Seen& s) { return s.number == number; }));
    }
    std::vector<Seen> seen;
    std::vector<unsigned char> keys;
};

} // namespace vorltest
