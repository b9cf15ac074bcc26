#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Crafted property lists of the shapes an attacker would plant: shared references that expand,
// deep nesting in both forms, damaged trailers, offsets and references out of range, huge
// counts, cycles and dates out of range. Header-only, so benchmarks can use it too.
namespace testing_support::hostile {

inline void bigEndian(std::string& out, std::uint64_t v, unsigned bytes) {
    for (unsigned i = bytes; i-- > 0;) // wider than eight bytes: zeros in front
        out.push_back(i >= 8 ? '\0' : static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A binary property list assembled from raw objects; every trailer field can be overridden.
struct Binary {
    std::vector<std::string> objects;
    unsigned offsetSize = 4, refSize = 4;
    std::uint64_t top = 0;
    // When set, replace the counted values in the trailer.
    std::uint64_t objectCount = ~0ull, tableOffset = ~0ull;
    // When set, the offset of this object index is replaced by badOffset.
    std::uint64_t badIndex = ~0ull, badOffset = 0;

    std::string ref(std::uint64_t index) const {
        std::string out;
        bigEndian(out, index, refSize);
        return out;
    }
    static std::string marker(unsigned type, std::uint64_t count) {
        std::string out;
        if (count < 15) {
            out.push_back(static_cast<char>((type << 4) | count));
        } else {
            out.push_back(static_cast<char>((type << 4) | 0xF));
            out.push_back(static_cast<char>(0x13));
            bigEndian(out, count, 8);
        }
        return out;
    }
    std::string array(const std::vector<std::uint64_t>& members) const {
        std::string out = marker(0xA, members.size());
        for (auto m : members)
            out += ref(m);
        return out;
    }
    static std::string date(double t) {
        std::string out(1, static_cast<char>(0x33));
        std::uint64_t bits;
        std::memcpy(&bits, &t, 8);
        bigEndian(out, bits, 8);
        return out;
    }
    static std::string ascii(const std::string& text) { return marker(0x5, text.size()) + text; }

    std::string bytes() const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& o : objects) {
            offsets.push_back(out.size());
            out += o;
        }
        const std::uint64_t table = out.size();
        for (std::size_t i = 0; i < offsets.size(); ++i)
            bigEndian(out, i == badIndex ? badOffset : offsets[i], offsetSize);
        out.append(6, '\0');
        out.push_back(static_cast<char>(offsetSize));
        out.push_back(static_cast<char>(refSize));
        bigEndian(out, objectCount == ~0ull ? objects.size() : objectCount, 8);
        bigEndian(out, top, 8);
        bigEndian(out, tableOffset == ~0ull ? table : tableOffset, 8);
        return out;
    }
};

// Each array holds the next one twice: `levels` objects that expand to 2^levels.
inline std::string sharedReferences(unsigned levels) {
    Binary b;
    for (unsigned i = 0; i < levels; ++i)
        b.objects.push_back(b.array({i + 1, i + 1}));
    b.objects.push_back(Binary::ascii("leaf"));
    return b.bytes();
}

// A dictionary whose one member holds `levels` of shared arrays: how it looks as a stored value.
inline std::string sharedReferencesInDictionary(unsigned levels) {
    Binary b;
    b.objects.push_back(Binary::marker(0xD, 1) + b.ref(1) + b.ref(2));
    b.objects.push_back(Binary::ascii("CFBundleName"));
    for (unsigned i = 0; i < levels; ++i)
        b.objects.push_back(b.array({i + 3, i + 3}));
    b.objects.push_back(Binary::ascii("leaf"));
    return b.bytes();
}

// Arrays nested `levels` deep, each holding the next.
inline std::string deepBinary(unsigned levels) {
    Binary b;
    for (unsigned i = 0; i < levels; ++i)
        b.objects.push_back(b.array({i + 1}));
    b.objects.push_back(Binary::ascii("bottom"));
    return b.bytes();
}

inline std::string deepXml(unsigned levels, const char* element = "array") {
    std::string open = std::string("<") + element + ">", close = std::string("</") + element + ">";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    if (std::string(element) == "dict") {
        open = "<dict><key>k</key>";
        close = "<true/></dict>";
    }
    out.reserve(levels * (open.size() + close.size()) + 64);
    for (unsigned i = 0; i < levels; ++i)
        out += open;
    for (unsigned i = 0; i < levels; ++i)
        out += close;
    return out + "</plist>\n";
}

// An XML array with more members than a reader takes.
inline std::string wideXml(unsigned members) {
    std::string out = "<?xml version=\"1.0\"?><plist><array>";
    out.reserve(members * 7 + 64);
    for (unsigned i = 0; i < members; ++i)
        out += "<true/>";
    return out + "</array></plist>";
}

inline std::string xmlDate(const std::string& text) {
    return "<?xml version=\"1.0\"?><plist><dict><key>d</key><date>" + text +
           "</date></dict></plist>";
}

struct Shape {
    std::string name;
    std::string bytes;
};

// Every shape a reader must refuse.
inline std::vector<Shape> refusedShapes() {
    std::vector<Shape> shapes;
    auto add = [&](std::string name, std::string bytes) {
        shapes.push_back(Shape{std::move(name), std::move(bytes)});
    };
    add("shared references, 22 levels", sharedReferences(22));
    add("shared references, 63 levels", sharedReferences(63));
    add("shared references inside a dictionary", sharedReferencesInDictionary(30));
    add("binary nesting 100000 deep", deepBinary(100000));
    add("binary nesting 513 deep", deepBinary(513));
    add("XML arrays 1000000 deep", deepXml(1000000));
    add("XML dictionaries 100000 deep", deepXml(100000, "dict"));
    add("XML arrays 513 deep", deepXml(513));
    add("XML array of 1000001 members", wideXml(1000001));

    auto base = [] {
        Binary b;
        b.objects.push_back(b.array({1, 2}));
        b.objects.push_back(Binary::ascii("a"));
        b.objects.push_back(Binary::ascii("b"));
        return b;
    };
    auto tweak = [&](std::string name, auto change) {
        Binary b = base();
        change(b);
        add(std::move(name), b.bytes());
    };
    tweak("offset size 0", [](Binary& b) { b.offsetSize = 0; });
    tweak("offset size 9", [](Binary& b) { b.offsetSize = 9; });
    tweak("reference size 0", [](Binary& b) { b.refSize = 0; });
    tweak("no objects", [](Binary& b) { b.objectCount = 0; });
    tweak("object count 2^61 (table size overflows)", [](Binary& b) {
        b.objectCount = 1ull << 61;
        b.offsetSize = 8;
    });
    tweak("object count all ones", [](Binary& b) { b.objectCount = ~0ull - 1; });
    tweak("top object beyond the count", [](Binary& b) { b.top = 3; });
    tweak("top object 2^63", [](Binary& b) { b.top = 1ull << 63; });
    tweak("offset table beyond the end", [](Binary& b) { b.tableOffset = 1ull << 40; });
    tweak("offset table inside the header", [](Binary& b) { b.tableOffset = 2; });
    tweak("offset table all ones", [](Binary& b) { b.tableOffset = ~0ull - 1; });
    tweak("offset into the trailer", [](Binary& b) {
        b.badIndex = 1;
        b.badOffset = 1000;
    });
    tweak("offset beyond the end", [](Binary& b) {
        b.badIndex = 2;
        b.badOffset = 0xFFFFFFF0u;
    });
    tweak("offset into the magic", [](Binary& b) {
        b.badIndex = 0;
        b.badOffset = 3;
    });
    tweak("reference out of range", [](Binary& b) { b.objects[0] = b.array({1, 77}); });
    tweak("array counting 2^62 members",
          [](Binary& b) { b.objects[0] = Binary::marker(0xA, 1ull << 62) + b.ref(1); });
    tweak("string counting all ones",
          [](Binary& b) { b.objects[1] = Binary::marker(0x5, ~0ull) + "a"; });
    tweak("UTF-16 string counting 2^63",
          [](Binary& b) { b.objects[1] = Binary::marker(0x6, 1ull << 63) + "ab"; });
    tweak("data counting 2^40", [](Binary& b) { b.objects[1] = Binary::marker(0x4, 1ull << 40); });
    tweak("dictionary counting 2^61",
          [](Binary& b) { b.objects[0] = Binary::marker(0xD, 1ull << 61) + b.ref(1); });
    tweak("array holding itself", [](Binary& b) { b.objects[0] = b.array({1, 0}); });
    tweak("two arrays holding each other", [](Binary& b) {
        b.objects[0] = b.array({1});
        b.objects[1] = b.array({0});
    });
    tweak("dictionary keyed by an array",
          [](Binary& b) { b.objects[0] = Binary::marker(0xD, 1) + b.ref(0) + b.ref(1); });
    tweak("integer of 32 bytes", [](Binary& b) { b.objects[1] = std::string(1, '\x15') + "x"; });
    tweak("unique identifier", [](Binary& b) { b.objects[1] = std::string("\x80\x01", 2); });
    tweak("object cut by the trailer", [](Binary& b) {
        b.objects[2] = Binary::marker(0x5, 14) + "ab"; // claims more bytes than remain
        b.objects.push_back("");
    });
    for (double t :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300, -1e300, 2.6e11, -6.4e10})
        tweak("date " + std::to_string(t), [t](Binary& b) { b.objects[1] = Binary::date(t); });
    for (const char* text :
         {"0000-01-01T00:00:00Z", "10000-01-01T00:00:00Z", "2026-13-01T00:00:00Z",
          "2026-02-30T00:00:00Z", "2025-02-29T00:00:00Z", "2026-01-01T24:00:00Z",
          "2026-01-01T00:00:00+01:00", "99999999999999999999", ""})
        add(std::string("XML date \"") + text + "\"", xmlDate(text));
    return shapes;
}

} // namespace testing_support::hostile
