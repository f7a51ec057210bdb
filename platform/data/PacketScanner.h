#pragma once
// A pull reader of XML text for data packets: it walks elements and their attributes in document
// order without building a tree, so a packet of many rows is read in one pass. It checks that the
// text is well-formed as it goes (tags closed in order, quoted attribute values, one root) and raises
// EDBClient with the offset of the first fault. Comments, processing instructions, CDATA, a DOCTYPE
// and text between elements are passed over.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Byte equality for short names: two overlapping word compares instead of a call to memcmp.
inline bool SameBytes(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size())
        return false;
    if (n >= 8) {
        uint64_t x0, y0, x1, y1;
        std::memcpy(&x0, a.data(), 8);
        std::memcpy(&y0, b.data(), 8);
        std::memcpy(&x1, a.data() + n - 8, 8);
        std::memcpy(&y1, b.data() + n - 8, 8);
        return x0 == y0 && x1 == y1 && (n <= 16 || std::memcmp(a.data() + 8, b.data() + 8, n - 16) == 0);
    }
    if (n >= 4) {
        uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a.data(), 4);
        std::memcpy(&y0, b.data(), 4);
        std::memcpy(&x1, a.data() + n - 4, 4);
        std::memcpy(&y1, b.data() + n - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

class TPacketScanner {
public:
    explicit TPacketScanner(std::string_view text);

    // Moves to the root element; false when the text holds none.
    bool Root();
    // Within the element last opened (after its attributes): true at the start of the next child
    // element, false once the element's end tag is passed.
    bool NextChild();
    // The name of the element last opened.
    std::string_view Name() const { return name_; }
    // The next attribute of the element just opened, its value with references replaced; the value
    // lasts until the next call. False when there are no more. A reader that can guess the next name
    // passes it as `expected`: when the text has that name, it is taken without being scanned, and
    // `*wasExpected` says so.
    bool NextAttribute(std::string_view& name, std::string_view& value, std::string_view expected = {},
                       bool* wasExpected = nullptr);
    // Passes over what is left of the element just opened, children included.
    void SkipElement();
    // After the root element is passed: nothing but comments, instructions and blanks may follow.
    void End();
    size_t Offset() const { return pos_; }
    size_t Size() const { return text_.size(); }

private:
    [[noreturn]] void Fail(const std::string& what) const;
    void SkipMisc(bool inElement);
    void SkipComment();
    void SkipInstruction();
    void SkipCData();
    void SkipDocType();
    std::string_view ReadName();
    void SkipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r'))
            ++pos_;
    }
    void FinishStartTag();
    void ReadEndTag();
    bool AtEnd() const { return pos_ >= text_.size(); }

    std::string_view text_;
    size_t pos_ = 0;
    std::string_view name_;
    bool inTag_ = false;  // attributes of the element last opened are still to come
    bool empty_ = false;  // the element last opened ended with "/>"
    std::vector<std::string_view> open_;
    std::string scratch_; // decoded attribute value
};
