#pragma once
// One column of a table as a request reports it: lower-case name, offset and width in the
// fixed-layout row, and the type code.
struct ColumnInfo {
    char* name;             // static lower-case text, lives as long as the program
    unsigned short offset;  // bytes from the start of the row
    unsigned short size;    // width in bytes
    unsigned short type;    // COLUMNINFO_TYPE_CHAR or COLUMNINFO_TYPE_INTEGER
};

// Blank-padded character array, no terminating zero.
const unsigned short COLUMNINFO_TYPE_CHAR = 9;
// 32-bit signed integer in host byte order.
const unsigned short COLUMNINFO_TYPE_INTEGER = 3;
