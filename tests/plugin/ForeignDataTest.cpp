/*
 * Pins down which bytes foreign::parseXml() turns into an XML tree and which it refuses with a
 * null pointer. The cases cover the encoding, where the text ends, document types and processing
 * instructions, the bound on tags, and truncated documents.
 */
#include "plugin/processor/ForeignData.h"

#include <gtest/gtest.h>

namespace
{
bool parses(const std::string& text)
{
    // Passing the size along lets zero bytes and cut sequences reach the parser as they are.
    return foreign::parseXml(text.data(), text.size()) != nullptr;
}

std::string withName(const std::string& bytes)
{
    return "<NorvePreset name=\"" + bytes + "\"/>";
}
} // namespace

TEST(ForeignXml, AcceptsWellFormedUtf8AndRefusesBrokenSequences)
{
    const std::pair<const char*, bool> cases[] = {
        {"plain", true},
        {"\xC3\xA9t\xC3\xA9", true}, // two-byte
        {"\xE2\x82\xAC", true},      // three-byte
        {"\xF0\x9F\x98\x80", true},  // four-byte
        {"\x80", false},             // continuation without a lead
        {"\xC0\xAF", false},         // overlong
        {"\xE0\x80\x80", false},     // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", false}, // no such lead
        {"\xEB\xEB\xEB\xEB", false}, // leads where continuations belong
        {"\xE2\x82", false},         // cut short
    };
    for (const auto& [bytes, ok] : cases)
        EXPECT_EQ(parses(withName(bytes)), ok) << testing::PrintToString(std::string(bytes));
    // The first 20 characters end with the x, so the lead byte E2 comes last and its two
    // continuation bytes would lie beyond the given size.
    EXPECT_FALSE(parses(std::string("<NorvePreset name=\"x\"/>").substr(0, 20) + "\xE2"))
        << "a sequence cut by the end of the data";
}

TEST(ForeignXml, TextEndsAtTheFirstZeroByteAndMayStartWithAByteOrderMark)
{
    EXPECT_TRUE(parses(withName("x") + std::string(1, '\0') + "\xFF\xFF trailing junk"));
    // The zero falls inside the tag, so both a refusal and an element without the attribute are
    // accepted.
    const std::string cut = std::string("<NorvePreset") + std::string(1, '\0') + " name=\"x\"/>";
    const auto xml = foreign::parseXml(cut.data(), cut.size());
    EXPECT_TRUE(xml == nullptr || !xml->hasAttribute("name")) << "nothing after the zero is read";
    EXPECT_TRUE(parses("\xEF\xBB\xBF" + withName("x")));
}

TEST(ForeignXml, RefusesDocumentTypesInstructionsAfterTheDeclarationAndMoreTagsThanTheBound)
{
    EXPECT_TRUE(parses("<?xml version=\"1.0\"?>\r\n<a/>"));
    EXPECT_FALSE(parses("<?xml version=\"1.0\"?><a><?pi?>text</a>")) << "would never return";
    EXPECT_FALSE(parses("<a/><?pi?>"));
    EXPECT_FALSE(parses("<!DOCTYPE a [<!ENTITY e \"v\">]><a b=\"&e;\"/>"));
    EXPECT_FALSE(parses("<!doctype a><a/>"));
    std::string many = "<a>";
    // The opening and the closing tag of the root count as two and each self-closing element as
    // one, so kMaxTags - 2 of them reach the bound.
    for (size_t i = 0; i < foreign::kMaxTags - 2; ++i)
        many += "<b/>";
    EXPECT_TRUE(parses(many + "</a>")) << "exactly at the bound";
    EXPECT_FALSE(parses(many + "<b/></a>"));
}

TEST(ForeignXml, RefusesTextCutBeforeTheRootElementEnds)
{
    const std::string whole = "<?xml version=\"1.0\"?>\n<a b=\"1\" c=\"2\"><d e=\"3\"/></a>";
    EXPECT_TRUE(parses(whole));
    EXPECT_TRUE(parses("<a b=\"1\"/>"));
    // Starts with the empty text, which is refused too; the longest prefix tried lacks the last
    // two characters.
    for (size_t length = 0; length + 1 < whole.size(); ++length)
        EXPECT_FALSE(parses(whole.substr(0, length))) << whole.substr(0, length);
}
