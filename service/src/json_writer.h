/*
 * Builds JSON text by appending straight onto a string the caller owns, so that string must
 * outlive the writer. Callers chain calls in document order. sep() puts a comma before every key
 * or value except the first in a container and the value right after a key, tracked by two flags.
 * Strings go through quote(), which escapes quotes, backslashes, control bytes and, unless turned
 * off, slashes. quoted() wraps one string on its own, ready to pass to raw().
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A small streaming JSON writer. Catalogue answers are written straight into
// one string (large generated catalogues are served from such strings), and
// slashes are escaped as "\/" the way PHP panels write them.
class JsonWriter {
public:
    explicit JsonWriter(std::string &out, bool escapeSlashes = true)
        : m_out(out), m_escapeSlashes(escapeSlashes) {}

    JsonWriter &beginObject() { sep(); m_out += '{'; m_first = true; return *this; }
    // Clearing m_first means the next sibling value or key after this object gets its comma.
    JsonWriter &endObject() { m_out += '}'; m_first = false; return *this; }
    JsonWriter &beginArray() { sep(); m_out += '['; m_first = true; return *this; }
    JsonWriter &endArray() { m_out += ']'; m_first = false; return *this; }

    JsonWriter &key(std::string_view k)
    {
        sep();
        quote(k);
        m_out += ':';
        m_afterKey = true;
        return *this;
    }

    JsonWriter &str(std::string_view v) { sep(); quote(v); return *this; }
    JsonWriter &num(long long v) { sep(); m_out += std::to_string(v); return *this; }
    JsonWriter &num(double v)
    {
        sep();
        char buf[32];
        // Ten significant digits: 1.0/3 is written 0.3333333333 and 1e20 as 1e+20.
        std::snprintf(buf, sizeof buf, "%.10g", v);
        m_out += buf;
        return *this;
    }
    JsonWriter &boolean(bool v) { sep(); m_out += v ? "true" : "false"; return *this; }
    JsonWriter &null() { sep(); m_out += "null"; return *this; }
    // An already encoded JSON value.
    JsonWriter &raw(std::string_view v) { sep(); m_out += v; return *this; }

    // Shorthands for object members.
    JsonWriter &kv(std::string_view k, std::string_view v) { return key(k).str(v); }
    JsonWriter &kv(std::string_view k, const char *v) { return key(k).str(v); }
    JsonWriter &kv(std::string_view k, const std::string &v) { return key(k).str(v); }
    JsonWriter &kv(std::string_view k, int v) { return key(k).num(static_cast<long long>(v)); }
    JsonWriter &kv(std::string_view k, long long v) { return key(k).num(v); }
    JsonWriter &kv(std::string_view k, double v) { return key(k).num(v); }
    JsonWriter &kvBool(std::string_view k, bool v) { return key(k).boolean(v); }
    JsonWriter &kvNull(std::string_view k) { return key(k).null(); }

    static std::string quoted(std::string_view s, bool escapeSlashes = true)
    {
        std::string out;
        JsonWriter w(out, escapeSlashes);
        w.str(s);
        return out;
    }

private:
    // For example, beginObject, kv("a",1), kv("b",2), endObject gives {"a":1,"b":2}. The first key
    // finds m_first set, each value finds m_afterKey set, and only the second key adds a comma.
    void sep()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (!m_first)
            m_out += ',';
        m_first = false;
    }

    void quote(std::string_view s)
    {
        m_out += '"';
        // Runs of plain characters go in at once; only the few that need an
        // escape are handled one by one.
        size_t plain = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            // Bytes of 0x80 and above count as plain, so UTF-8 text is copied unchanged. Only
            // control bytes, quotes, backslashes and, when asked, slashes break the run.
            if (c >= 0x20 && c != '"' && c != '\\' && (c != '/' || !m_escapeSlashes))
                continue;
            m_out.append(s.data() + plain, i - plain);
            plain = i + 1;
            switch (c) {
            case '"': m_out += "\\\""; break;
            case '\\': m_out += "\\\\"; break;
            case '/': m_out += "\\/"; break;
            case '\n': m_out += "\\n"; break;
            case '\r': m_out += "\\r"; break;
            case '\t': m_out += "\\t"; break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                m_out += buf;
            }
            }
        }
        m_out.append(s.data() + plain, s.size() - plain);
        m_out += '"';
    }

    std::string &m_out;
    bool m_escapeSlashes;
    bool m_first = true;
    bool m_afterKey = false;
};
