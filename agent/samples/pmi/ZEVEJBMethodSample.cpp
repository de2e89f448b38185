/*
 * Describes the EJB-method sample class as data and hands it to ZEVPMISample, which answers every
 * override from it. The class has three numeric keys and three string keys, and key 11 supplies
 * the resource name. No statistic is remapped. The anchor is built from string keys 6, 7 and 11,
 * in that order.
 */
#include "agent/samples/pmi/ZEVEJBMethodSample.h"

#include "agent/anchors/ZEVEJBMethodAnchor.h"

namespace {
constexpr unsigned NumEJBMethodSampleIntKeys = 3;
// This order fixes the order of the value slots, and the placement array below is built from this
// same list.
const unsigned EJBMethodSampleIntKeys[NumEJBMethodSampleIntKeys] = {53, 220, 120};
constexpr unsigned NumEJBMethodSampleStringKeys = 3;
const int EJBMethodSampleStringKeys[NumEJBMethodSampleStringKeys] = {6, 7, 11};

// Both methodRt and RT fill key 120, and both num_calls and methodCalls fill key 220, so either
// spelling in a record lands in one slot. The null row ends the table.
const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"cont_name", 6},
    {"bean_name", 7},
    {"mthd_name", 11},
    {"RT", 120},
    {"methodRt", 120},
    {"num_calls", 220},
    {"methodCalls", 220},
    {"beanm_il", 53},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVEJBMethodSample::pKeyPlacementArray(EJBMethodSampleIntKeys,
                                                            NumEJBMethodSampleIntKeys);

const ZEVPMISampleClass ZEVEJBMethodSample::Class = {
    ZEVSample::EJBMethodSampleType,
    EJBMethodSampleIntKeys, NumEJBMethodSampleIntKeys,
    EJBMethodSampleStringKeys, NumEJBMethodSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    11,
    nullptr,
    ZEVPMIAnchor::make<ZEVEJBMethodAnchor, ZEVPMIAnchor::Name<6>, ZEVPMIAnchor::Name<7>, ZEVPMIAnchor::Name<11>>,
};

ZEVEJBMethodSample::ZEVEJBMethodSample() : ZEVPMISample(Class) {}
