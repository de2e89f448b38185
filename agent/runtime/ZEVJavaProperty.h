// One property of a Java properties file: a key and a value, written as key=value.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"

class ZEVJavaProperty : public ZEVCollectable {
public:
    ZEVJavaProperty() = default;
    ZEVJavaProperty(const char* key, const char* value);
    // Parses one record (a line without its newline): the key is the first "="-delimited
    // token (leading "=" passed over), the value everything after the "=" that follows it,
    // without trailing blanks. Blanks inside the key and at the start of the value are kept.
    explicit ZEVJavaProperty(const char* record);
    ZEVJavaProperty(const ZEVJavaProperty& other) = default;
    ZEVJavaProperty& operator=(const ZEVJavaProperty& other);
    ~ZEVJavaProperty() override = default;

    RWClassID isA() const override { return 32728; }
    // Equal when the keys are equal character for character; the other is a property.
    bool isEqual(const RWCollectable* other) const override;

    // The key, "=" and the value.
    RWCString createPropertyRecord() const;

    const char* getKey() const { return key_.data(); }
    const char* getValue() const { return value_.data(); }
    void setValue(const char* value) { value_ = value ? value : ""; }

    // 1 when the property holds a credential: its key contains "password" in any case.
    // Such values are never written to the trace.
    int isCredential() const { return isCredentialKey(key_.data()); }
    static int isCredentialKey(const char* key);
    // The value as a trace may show it: masked for a credential.
    const char* traceableValue() const;
    // A record fit for the trace: a key=value record whose key names a credential gets its
    // value masked; any other record is returned as it is.
    static RWCString traceableRecord(const RWCString& record);
    // Free text fit for the trace (a command line, an argument list, a tool's output): the
    // value after every word holding "password" (any case) and "=", ":" or blanks is masked;
    // a value runs to the next blank, or to its closing quote or brace.
    static RWCString traceableText(const char* text);

    // The separator of key and value in a record.
    static const char* pDelimeter;

private:
    RWCString key_;
    RWCString value_;
};
