// Defines one string abbreviation of a collector session: the full string and the short
// form ("#" and a number) that later samples of the session send in its place
// (sample type 59). The application server hands it to its abbreviation table and never
// files it.
#pragma once

#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/records/ZEVSample.h"
#include "platform/rw/RWCString.h"

class ZEVStringAbbreviationSample : public ZEVSample {
public:
    static constexpr int FullStringKey = 1020;
    static constexpr int AbbreviationKey = 1021;

    ZEVStringAbbreviationSample();
    ZEVStringAbbreviationSample(const ZEVStringAbbreviationSample& other);
    ZEVStringAbbreviationSample& operator=(const ZEVStringAbbreviationSample& other);
    ~ZEVStringAbbreviationSample() override;

    int getNumStringKeys() const override;
    void stringKeys(int* keys) const override;
    void saveStringData(int key, const char* text) override;
    RWCString getStringData(int key) const override;
    ZEVTransportableData* clone() const override;
    const int* getKeyPlacementArray() const override;
    _SampleType getSampleType() const override;

    const char* getFullStringName() const { return fullString.data(); }
    const char* getAbbreviationName() const { return abbreviation.data(); }

    // Key 4: the process id of the application server's JVM.
    static const unsigned AbbreviationSampleKeys[];
    static const unsigned NumAbbreviationSampleKeys;
    static ZEVKeyPlacementArray pKeyPlacementArray;

private:
    RWCString fullString;
    RWCString abbreviation;
};
