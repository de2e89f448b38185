// The historical-collection text ("@CollectHistorical") as a flag word of data sources.
// The application-server model's getHistoricalCollectionFlag forwards here.
#pragma once

// Bits of the flag word, one per data source.
constexpr unsigned ZEVHistoricalPMI = 0x01;
constexpr unsigned ZEVHistoricalWA = 0x02;
constexpr unsigned ZEVHistoricalLOG = 0x04;
constexpr unsigned ZEVHistoricalSMF = 0x08;
constexpr unsigned ZEVHistoricalVERBOSEGC = 0x10;
constexpr unsigned ZEVHistoricalHEAP = 0x20;
constexpr unsigned ZEVHistoricalLOCK = 0x40;
constexpr unsigned ZEVHistoricalALL = 0x7F;
constexpr unsigned ZEVHistoricalInvalid = 0x80000000u;

// The flag word of a text: upper-cased, blanks stripped from both ends; "NONE" is 0, "ALL"
// 0x7F; otherwise a comma-separated list of the seven words (empty pieces skipped, each word
// at most once). Anything else, an empty text or a null text is ZEVHistoricalInvalid.
// Logs nothing.
unsigned getHistoricalCollectionFlag(const char* text);
