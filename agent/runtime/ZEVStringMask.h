// A wildcard mask matched against whole texts: "*" stands for any run of characters (the
// empty run included), "?" for exactly one character, every other character for itself,
// compared exactly or, with case sensitivity 1, without regard to case. There is no escape:
// a mask cannot stand for a literal "*" or "?". The empty mask matches nothing.
//
// The mask cuts its text into segments ("*", "?" and maximal literal runs) whenever the text
// is set, so a match only reads the mask: any number of threads may match one mask at once.
// Matching runs in time proportional to the subject's length times the mask's length.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWOrdered.h"

class ZEVStringMask : public ZEVCollectable {
public:
    enum _CaseSensitivity { CaseSensitive = 0, CaseInsensitive = 1 };

    ZEVStringMask(const char* mask, _CaseSensitivity caseSensitivity);
    ZEVStringMask(const ZEVStringMask& other);
    ~ZEVStringMask() override;

    RWClassID isA() const override { return 32733; }

    // Takes the other's case sensitivity and text; the segments are rebuilt from the text.
    ZEVStringMask& operator=(const ZEVStringMask& other);
    // Sets the text; the case sensitivity stays.
    ZEVStringMask& operator=(const char* mask);

    // 1 when both mask texts are equal character for character, else 0.
    int operator==(const ZEVStringMask& other) const;
    // The match: 1 when the mask matches the whole subject, else 0.
    virtual int operator==(const char* subject) const;

    // 1 when the text holds a "*" or a "?", else 0.
    static int containsGenericMaskChars(const char* text);

    const char* getMask() const { return mask_.data(); }
    int getCaseSensitivity() const { return caseSensitivity_; }

    // Cuts the text into segments, replacing any segments there were.
    void buildMaskSegments();
    // Matches the segments from `index` on against the whole subject: 1 or 0.
    int matchesSegments(const char* subject, int index) const;

    // The number of segments and the text of segment i (tests and diagnostics).
    std::size_t segmentCount() const { return segments_.entries(); }
    const char* segmentText(std::size_t i) const;

private:
    void destroySegments();
    int matchFrom(const char* subject, std::size_t length, std::size_t firstSegment) const;

    _CaseSensitivity caseSensitivity_;
    RWCString mask_;
    RWOrdered segments_;
};
