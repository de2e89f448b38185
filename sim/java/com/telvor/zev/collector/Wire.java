package com.telvor.zev.collector;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.EOFException;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * The collector session's bytes, written and read with the JDK's own big-endian streams. A
 * frame is a 4-byte length and the payload; a payload is the encoding and the data type (16 bits
 * each), the request or sample type (32 bits), then fields: a numeric field is 1, key, 64-bit
 * value; a string field is 2, key, length and the bytes. A field type of 0 ends the fields.
 */
final class Wire {
    static final int REQUEST = 1;
    static final int SAMPLE = 2;
    /** The longest frame either side accepts. */
    static final int MAX_FRAME = 16 * 1024 * 1024;

    private Wire() {
    }

    /** A payload that is not a record. */
    static final class MalformedException extends IOException {
        private static final long serialVersionUID = 1L;

        MalformedException(String text) {
            super(text);
        }
    }

    static final class Field {
        final boolean numeric;
        final int key;
        final long value;
        final String text;

        Field(int key, long value) {
            this.numeric = true;
            this.key = key;
            this.value = value;
            this.text = null;
        }

        Field(int key, String text) {
            this.numeric = false;
            this.key = key;
            this.value = 0;
            this.text = text;
        }
    }

    static final class Record {
        final int dataType;
        final int kind;
        final List<Field> fields = new ArrayList<>();

        Record(int dataType, int kind) {
            this.dataType = dataType;
            this.kind = kind;
        }

        Record number(int key, long value) {
            fields.add(new Field(key, value));
            return this;
        }

        Record text(int key, String value) {
            fields.add(new Field(key, value));
            return this;
        }

        /** The last value of a numeric key, or the default. */
        long valueOf(int key, long otherwise) {
            long found = otherwise;
            for (Field f : fields) {
                if (f.numeric && f.key == key) {
                    found = f.value;
                }
            }
            return found;
        }

        /** The last text of a string key, or the empty text. */
        String textOf(int key) {
            String found = "";
            for (Field f : fields) {
                if (!f.numeric && f.key == key) {
                    found = f.text;
                }
            }
            return found;
        }

        /** The record as the journal shows it: kind, then key=value pairs in wire order. */
        String describe(String kindName) {
            StringBuilder b = new StringBuilder(kindName);
            for (Field f : fields) {
                b.append(' ').append(f.key).append('=');
                b.append(f.numeric ? Long.toString(f.value) : com.telvor.zev.sim.Journal.quote(f.text));
            }
            return b.toString();
        }
    }

    static byte[] encode(Record record) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (DataOutputStream out = new DataOutputStream(bytes)) {
            out.writeShort(0);
            out.writeShort(record.dataType);
            out.writeInt(record.kind);
            for (Field f : record.fields) {
                if (f.numeric) {
                    out.writeInt(1);
                    out.writeInt(f.key);
                    out.writeLong(f.value);
                } else {
                    byte[] text = f.text.getBytes(StandardCharsets.UTF_8);
                    out.writeInt(2);
                    out.writeInt(f.key);
                    out.writeInt(text.length);
                    out.write(text);
                }
            }
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
        return bytes.toByteArray();
    }

    static Record decode(byte[] payload) throws MalformedException {
        if (payload.length < 8) {
            throw new MalformedException("payload of " + payload.length + " bytes has no header");
        }
        try (DataInputStream in = new DataInputStream(new ByteArrayInputStream(payload))) {
            in.readUnsignedShort();
            Record record = new Record(in.readUnsignedShort(), in.readInt());
            while (in.available() > 0) {
                int type = in.readInt();
                if (type == 0) {
                    break;
                }
                int key = in.readInt();
                if (type == 1) {
                    record.number(key, in.readLong());
                } else {
                    int length = in.readInt();
                    if (length < 0 || length > in.available()) {
                        throw new MalformedException("string field " + key + " longer than the payload");
                    }
                    byte[] text = new byte[length];
                    in.readFully(text);
                    record.text(key, new String(text, StandardCharsets.UTF_8));
                }
            }
            return record;
        } catch (EOFException e) {
            throw new MalformedException("payload ends inside a field");
        } catch (MalformedException e) {
            throw e;
        } catch (IOException e) {
            throw new MalformedException(e.getMessage());
        }
    }

    static void writeFrame(DataOutputStream out, byte[] payload) throws IOException {
        out.writeInt(payload.length);
        out.write(payload);
        out.flush();
    }

    /** The next frame's payload; EOFException at the end of the stream. */
    static byte[] readFrame(DataInputStream in) throws IOException {
        int length = in.readInt();
        if (length < 0 || length > MAX_FRAME) {
            throw new MalformedException("frame length " + Integer.toUnsignedString(length) + " refused");
        }
        byte[] payload = new byte[length];
        in.readFully(payload);
        return payload;
    }
}
