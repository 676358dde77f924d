/*
 * Checks how the plugin's whole state is turned into a binary block and read back, covering the
 * live parameters, the A/B slot that is not live and the session's properties. A test either takes
 * a block from the running processor with state(), or builds one from XML text with wrap() or from
 * arbitrary text with raw(), then restores it and reads the results through the parameters,
 * session() and history(). Restoring goes into the fixture's processor p, or into a second
 * processor when p has to stay as the reference. Several tests first move p away from its
 * defaults, so that a value found afterwards must have come from the restore.
 */
#include "ProcessorFixture.h"

namespace
{
// Text that does not parse yields an empty block, so damaged or non-XML text has to go through
// raw() instead.
juce::MemoryBlock wrap(const juce::String& xml)
{
    // copyXmlToBinary adds the same magic, length and closing zero that raw() writes by hand.
    juce::MemoryBlock block;
    if (auto parsed = juce::parseXML(xml))
        juce::AudioProcessor::copyXmlToBinary(*parsed, block);
    return block;
}

// The wrapping around any text, XML or not.
juce::MemoryBlock raw(const juce::String& text)
{
    juce::MemoryOutputStream out;
    // writeInt stores the low byte first, so this number lands as 56 43 32 21 in hex, the
    // characters "VC2!".
    out.writeInt(0x21324356);
    // The length counts UTF-8 bytes and leaves out the closing zero: "hello" is stored as 5 in a
    // block of 4 + 4 + 5 + 1 = 14 bytes.
    out.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
    out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// A project saved before the six later parameters existed, and before the A/B slots.
const char* const kVersionOneProject =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<RidoZeze preset="Dub Spiral"><PARAM id="input" value="5.0"/><PARAM id="rate" value="3.0"/>)"
    R"(<PARAM id="note" value="4.0"/><PARAM id="sync" value="0.0"/><PARAM id="feedback" value="6.2"/>)"
    R"(<PARAM id="echo" value="5.5"/><PARAM id="reverb" value="0.0"/><PARAM id="output" value="5.0"/>)"
    R"(<PARAM id="bass" value="5.0"/><PARAM id="treble" value="5.0"/><PARAM id="mode" value="3.0"/>)"
    R"(<PARAM id="age" value="1.0"/><PARAM id="splice" value="0.0"/><PARAM id="wetonly" value="1.0"/>)"
    R"(<PARAM id="echoin" value="1.0"/><PARAM id="echopan" value="0.0"/><PARAM id="revpan" value="0.0"/>)"
    R"(<PARAM id="bypass" value="0.0"/></RidoZeze>)";
} // namespace

class SavedState : public ProcessorTest
{
protected:
    // Uses the void setStateInformation, so a refused block shows up only as unchanged state.
    // Tests that need the verdict call restoreState, which returns a bool.
    void restore(const juce::MemoryBlock& block)
    {
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    }
    // Reads a parameter of the slot that is not live, in real units. The slot keeps normalised
    // values in the order of listed(), so the position in that list is the index and the
    // parameter's own range converts the value. The id must be in listed(): indexOf gives -1 for
    // others, which the cast turns into an index far out of range.
    float storedReal(RidoZezeProcessor& q, const char* id)
    {
        const int i = q.listed().indexOf(q.tree.getParameter(id));
        return q.tree.getParameter(id)->convertFrom0to1(
            q.session().otherSlot().values[static_cast<size_t>(i)]);
    }
};

TEST_F(SavedState, BlockIsMagicLengthOneLineDocumentAndZero)
{
    const auto block = state();
    const auto* bytes = static_cast<const char*>(block.getData());
    // Nine bytes are the wrapping alone, 4 of magic, 4 of length and 1 zero, so anything larger
    // holds some text. The subtractions of 9 below rely on this.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(juce::String(bytes, 4), "VC2!");
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    // The text starts after the 8 header bytes and stops before the closing zero.
    const auto text = juce::String::fromUTF8(bytes + 8, static_cast<int>(block.getSize() - 9));
    // A fresh processor writes a root without attributes, and a space stands where a line break
    // would follow the declaration.
    EXPECT_TRUE(text.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?> <RidoZeze>)")) << text;
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    EXPECT_TRUE(text.contains(R"(<PARAM id="input" value="5.0"/>)"));
    EXPECT_TRUE(text.contains(R"(<PARAM id="note" value="4.0"/>)"));

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    // 25 parameter entries come first, then the slot that is not live as the last child, at index
    // 25.
    ASSERT_EQ(xml->getNumChildElements(), 26);
    for (auto* q : p.getParameters())
        EXPECT_NE(
            xml->getChildByAttribute("id", dynamic_cast<juce::RangedAudioParameter*>(q)->getParameterID()),
            nullptr);
    const auto* other = xml->getChildElement(25);
    EXPECT_EQ(other->getTagName(), "ABOTHER");
    EXPECT_EQ(other->getAttributeName(0), "slot");
    EXPECT_EQ(other->getAttributeName(1), "preset");
    // The attribute order is checked as well as the names, because saved projects are compared
    // byte for byte in the last test here.
    EXPECT_EQ(other->getAttributeName(2), "presetFile");
    EXPECT_EQ(other->getStringAttribute("slot"), "0");
    ASSERT_EQ(other->getNumChildElements(), 22);
    // The entries must follow listed(), the order in which the slot keeps its values.
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(other->getChildElement(i)->getStringAttribute("id"), p.listed()[i]->getParameterID());
    EXPECT_EQ(other->getChildByAttribute("id", "mix")->getStringAttribute("value"), "50.0");
}

TEST_F(SavedState, RoundTripIntoASecondInstanceRestoresEverything)
{
    // Fills slot A first. Once slot B is selected, these values are the ones saved as the other
    // slot.
    p.presets().applyFactory(29);
    set("wetonly", 1.0f);
    set("splice", 1.0f);
    p.session().setMixLock(true);
    p.session().setEditorWidth(900);
    // From here on the changes go to slot B, so the two slots end up with different presets and
    // values.
    p.history().select(1);
    p.presets().applyFactory(37);
    set("echopan", -20.0f);
    // Saving names the live slot after the file, which is why "Siren Edit" is expected below and
    // not the name of factory preset 37.
    p.presets().saveUserFile(home.getChildFile("Siren Edit.napreset"));

    RidoZezeProcessor q;
    const auto block = state();
    q.setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    // Compares normalised values, so one tolerance suits parameters with very different ranges.
    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_NEAR(q.getParameters()[i]->getValue(), p.getParameters()[i]->getValue(), 1e-6f) << i;
    EXPECT_TRUE(q.session().state() == p.session().state());
    EXPECT_TRUE(q.session().mixLock());
    EXPECT_EQ(q.session().editorWidth(), 900);
    EXPECT_EQ(q.session().presetName(), "Siren Edit");
    EXPECT_EQ(q.session().activeSlot(), 1);
    {
        const auto restored = q.session().otherSlot(), saved = p.session().otherSlot();
        // Slot A still carries the factory preset applied before the switch, and a factory preset
        // has no file.
        EXPECT_EQ(restored.preset, "Distant Shore");
        EXPECT_EQ(restored.presetFile, "");
        // Must hold before the loop, which indexes both vectors by the saved size.
        ASSERT_EQ(restored.values.size(), saved.values.size());
        for (size_t i = 0; i < saved.values.size(); ++i)
            EXPECT_NEAR(restored.values[i], saved.values[i], 1e-6f) << i;
    }
    // Making A live in the second instance shows that the stored values can be played again,
    // beyond being equal as numbers.
    q.history().select(0);
    EXPECT_FLOAT_EQ(realValue(q, "revpan"), -30.0f);
}

TEST_F(SavedState, ProjectFromBeforeTheLaterParametersGetsTheirDefaults)
{
    // Moves these parameters off their defaults, so a restore that skipped the ids absent from the
    // project would leave 0.9 behind and fail.
    for (const auto* id : {"wowdepth", "mix", "duck", "duckrel", "lowcut", "highcut", "antialias"})
        param(id).setValueNotifyingHost(0.9f);
    // Leaves B live beforehand, so the slot A expected below must come from the restore.
    p.history().select(1);
    restore(wrap(kVersionOneProject));

    const std::pair<const char*, float> expected[] = {
        {"wowdepth", 100.0f},  {"mix", 50.0f},     {"duck", 0.0f},    {"duckrel", 250.0f}, {"lowcut", 20.0f},
        {"highcut", 20000.0f}, {"feedback", 6.2f}, {"wetonly", 1.0f}, {"antialias", 0.0f}};
    // The tolerance grows with the value: about 0.2 for a highcut of 20000, and 0.0001 where 0 is
    // expected.
    for (const auto& [id, value] : expected)
        EXPECT_NEAR(real(id), value, value * 1e-5f + 1e-4f) << id;
    EXPECT_EQ(p.session().presetName(), "Dub Spiral");
    EXPECT_EQ(p.session().activeSlot(), 0) << "no slot stored means slot A";
    // Without an ABOTHER element the other slot becomes a copy of the live one. An ABOTHER element
    // that has no values gives defaults instead, as the slot attribute test shows.
    EXPECT_TRUE(UndoHistory::same(p.history().step(), {p.session().current(), p.session().current(), 0}))
        << "and B equal to A";
}

TEST_F(SavedState, NonFiniteValuesRestoreAsDefaults)
{
    // "1e999" is an ordinary looking number that overflows a double to infinity, so it must be
    // treated like "inf".
    for (const auto* text : {"nan", "inf", "-inf", "1e999"})
    {
        set("mix", 80.0f);
        const auto block = state();
        // Edits a real saved document, taking the text from between the 8 byte header and the
        // closing zero.
        auto xml = juce::parseXML(juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8,
                                                         static_cast<int>(block.getSize() - 9)));
        xml->getChildByAttribute("id", "mix")->setAttribute("value", text);
        // getChildByAttribute looks at direct children, so the root's mix and the slot's mix have
        // to be changed separately.
        xml->getChildByName("ABOTHER")->getChildByAttribute("id", "mix")->setAttribute("value", text);
        // The new child comes last and uses a tag other than PARAM, yet its id still makes it
        // count as an entry for rate.
        xml->createNewChildElement("OTHER")->setAttribute("id", "rate");
        xml->getChildByName("OTHER")->setAttribute("value", text);
        restore(wrap(xml->toString()));

        EXPECT_FLOAT_EQ(real("mix"), 50.0f) << text;
        EXPECT_FLOAT_EQ(real("rate"), 5.0f) << text << ": any child that names a parameter sets it";
        EXPECT_FLOAT_EQ(storedReal(p, "mix"), 50.0f) << text;
    }
}

TEST_F(SavedState, RepeatedAttributesAreReadAndSavedAsTheirFirst)
{
    // raw() hands the text over as it stands, without a parse and rewrite on the way. For mix the
    // first value, "nan", counts, so the result is the default 50 and not 70. The second element
    // sets rate, its first id, and echo keeps its default.
    restore(raw(R"(<RidoZeze preset="First" preset="Second"><PARAM id="mix" value="nan" value="70"/>)"
                R"(<PARAM id="rate" id="echo" value="8"/></RidoZeze>)"));
    EXPECT_EQ(p.session().presetName(), "First");
    EXPECT_FLOAT_EQ(real("mix"), 50.0f);
    EXPECT_FLOAT_EQ(real("rate"), 8.0f);
    EXPECT_FLOAT_EQ(real("echo"), 5.0f);

    RidoZezeProcessor q;
    // Saves what was just read and loads it elsewhere, so the repeats must not come back in the
    // new block.
    const auto block = state();
    q.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(q.session().presetName(), "First");
    EXPECT_FLOAT_EQ(realValue(q, "mix"), 50.0f);
    EXPECT_FLOAT_EQ(realValue(q, "rate"), 8.0f);
    EXPECT_FLOAT_EQ(realValue(q, "echo"), 5.0f);
}

TEST_F(SavedState, OnlyASlotAttributeReadingOneMakesBActive)
{
    // The pairs give the attribute's text and the slot expected to be live. Other numbers, letters
    // and an empty text all fall back to slot A.
    const std::pair<const char*, int> cases[] = {{"1", 1}, {"0", 0}, {"2", 0}, {"B", 0}, {"-1", 0}, {"", 0}};
    for (const auto& [text, slot] : cases)
    {
        // Puts the element just before the root's closing tag, as the last child.
        const auto saved =
            juce::String(kVersionOneProject)
                .replace("</RidoZeze>", juce::String("<ABOTHER slot=\"") + text + "\"/></RidoZeze>");
        restore(wrap(saved));
        EXPECT_EQ(p.session().activeSlot(), slot) << text;
        // The live feedback is 6.2 from the project, so 3.0 shows that the slot was not copied
        // from the live values.
        EXPECT_FLOAT_EQ(storedReal(p, "feedback"), 3.0f) << "a slot without values holds the defaults";
    }
}

TEST_F(SavedState, RootTagInAnyLetterCaseLoadsAndSavesUnderItsOwnName)
{
    // replace is case-sensitive and changes both the start and the end tag, so the document stays
    // well formed.
    restore(wrap(juce::String(kVersionOneProject).replace("RidoZeze", "ridozeze")));
    EXPECT_FLOAT_EQ(real("feedback"), 6.2f);
    const auto block = state();
    // 60 bytes are enough: the declaration takes 38, a space follows, and "<RidoZeze" ends at byte
    // 48.
    EXPECT_TRUE(
        juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, 60).contains("<RidoZeze"));
}

TEST_F(SavedState, DamagedForeignOrHostileBlocksChangeNothing)
{
    p.presets().applyFactory(23);
    p.session().setEditorWidth(700);
    // Gives the history something to undo, which the last check in the loop relies on.
    turn("rate", 8.0f);
    const auto before = state();
    // Points into before, which therefore has to stay alive and unmodified while the cases are
    // built.
    const auto* good = static_cast<const char*>(before.getData());

    // Copies the good block and overwrites bytes 4 to 7, the length field, in little-endian order.
    // The text stays intact, so the length is the one thing wrong.
    auto withLength = [&](juce::uint32 length)
    {
        juce::MemoryBlock b(before);
        static_cast<juce::uint32*>(b.getData())[1] = juce::ByteOrder::swapIfBigEndian(length);
        return b;
    };
    // Where the root's start tag begins and where it closes in the text.
    const auto text = juce::String::fromUTF8(good + 8, (int)before.getSize() - 9);
    const int rootAt = text.indexOf("<RidoZeze");
    // These are character indexes used as byte offsets below, which agree as long as the text
    // before them is ASCII.
    const int rootEnds = text.indexOf(rootAt, ">");
    auto badMagic = juce::MemoryBlock(before);
    static_cast<char*>(badMagic.getData())[0] = 'W';

    // The cuts add 8 for the header. "<RidoZeze" is 9 characters, so rootAt + 9 ends right after
    // the name, and rootEnds leaves out the ">" itself. 0x80000000 is negative when read as a
    // signed 32-bit length. The last entries keep a correct header, so it is their text that must
    // be refused.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"five bytes", juce::MemoryBlock(good, 5)},
        {"header only", juce::MemoryBlock(good, 8)},
        {"zero length", withLength(0)},
        {"negative length", withLength(0x80000000u)},
        {"wrong magic", badMagic},
        {"truncated", juce::MemoryBlock(good, before.getSize() / 2)},
        {"cut after the root's name", juce::MemoryBlock(good, (size_t)(8 + rootAt + 9))},
        {"cut before the root's start tag closes", juce::MemoryBlock(good, (size_t)(8 + rootEnds))},
        {"wrong root", wrap(juce::String(kVersionOneProject).replace("RidoZeze", "Other"))},
        {"not XML", raw("hello")},
        {"entity",
         raw(R"(<!DOCTYPE RidoZeze [<!ENTITY v "9">]><RidoZeze><PARAM id="rate" value="&v;"/></RidoZeze>)")},
        {"deep", raw("<RidoZeze>" + juce::String::repeatedString("<a>", 100000) +
                     juce::String::repeatedString("</a>", 100000) + "</RidoZeze>")},
    };
    for (const auto& [what, block] : cases)
    {
        EXPECT_FALSE(p.restoreState(block.getData(), static_cast<int>(block.getSize()))) << what;
        // All cases run on the same processor, and the comparison is always with the block saved
        // before the first one, so a change made by an early case would show in the later ones
        // too.
        EXPECT_EQ(state(), before) << what;
        EXPECT_TRUE(p.history().canUndo()) << what << ": the history stays";
    }
}

TEST_F(SavedState, SessionPropertiesAreSavedOnlyOnceSetAndAsBefore)
{
    struct Case
    {
        const char* what;
        std::function<void(RidoZezeProcessor&)> change;
        juce::String attributes; // the root's, in order
    };
    // Setting a property counts even when it equals the default: turning the lock off writes
    // mixlock=0, whereas an untouched instance writes nothing. A factory preset writes presetFile
    // too, with an empty value.
    const Case cases[] = {
        {"a fresh instance", [](RidoZezeProcessor&) {}, ""},
        {"the mix lock turned off", [](RidoZezeProcessor& q) { q.session().setMixLock(false); }, "mixlock=0"},
        {"a window width", [](RidoZezeProcessor& q) { q.session().setEditorWidth(700); }, "uiw=700"},
        {"a factory preset", [](RidoZezeProcessor& q) { q.presets().applyFactory(3); },
         "preset=" + juce::String(te_presets::kPresets[3].name) + ";presetFile="},
    };
    for (const auto& c : cases)
    {
        // A new processor per case, since a property set in one case would still be saved in the
        // next.
        RidoZezeProcessor q;
        c.change(q);
        juce::MemoryBlock block;
        q.getStateInformation(block);
        const auto xml =
            juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
        ASSERT_NE(xml, nullptr) << c.what;
        juce::StringArray attributes;
        // Joins names and values in document order, so a changed order fails as well as a changed
        // value.
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            attributes.add(xml->getAttributeName(i) + "=" + xml->getAttributeValue(i));
        EXPECT_EQ(attributes.joinIntoString(";"), c.attributes) << c.what;
    }
}

TEST_F(SavedState, SessionPropertiesReadAsTheirTextsAlwaysRead)
{
    struct Case
    {
        const char* attributes;
        bool mixLock;
        int width;
    };
    // For the lock, "true", "yes" and numbers other than 0 read as on, while "no", an empty text
    // and a missing attribute read as off. The width drops its fraction, 1800.7 becoming 1800, and
    // text that is no number gives 0.
    const Case cases[] = {{R"(mixlock="1" uiw="900")", true, 900},
                          {R"(mixlock="0" uiw="1800.7")", false, 1800},
                          {R"(mixlock="true")", true, 0},
                          {R"(mixlock="yes")", true, 0},
                          {R"(mixlock="2")", true, 0},
                          {R"(mixlock="no" uiw="wide")", false, 0},
                          {R"(mixlock="")", false, 0},
                          {"", false, 0}};
    for (const auto& c : cases)
    {
        // The searched text includes the closing ">" of the start tag, so the extra attributes
        // land behind preset inside the same tag.
        const auto saved =
            juce::String(kVersionOneProject)
                .replace(R"(<RidoZeze preset="Dub Spiral">)",
                         juce::String(R"(<RidoZeze preset="Dub Spiral" )") + c.attributes + ">");
        RidoZezeProcessor q;
        const auto block = wrap(saved);
        ASSERT_TRUE(q.restoreState(block.getData(), static_cast<int>(block.getSize()))) << c.attributes;
        EXPECT_EQ(q.session().mixLock(), c.mixLock) << c.attributes;
        EXPECT_EQ(q.session().editorWidth(), c.width) << c.attributes;
        EXPECT_EQ(q.session().presetName(), "Dub Spiral") << c.attributes;
    }
}

// Saved by the release before the session's properties had a record of their own: B live with a
// user preset, mix lock on, a 900 pixel window, and A holding an edited factory preset.
TEST_F(SavedState, ProjectSavedByTheFirstReleaseRestoresAndSavesAgainUnchanged)
{
    // A stored block, not one built by today's code, so the test would notice a change that saving
    // and loading made together.
    juce::MemoryBlock saved;
    ASSERT_TRUE(juce::File(KORVANE_TEST_DATA).getChildFile("session-1.0.state").loadFileAsData(saved));
    set("antialias", 1.0f);
    ASSERT_TRUE(p.restoreState(saved.getData(), static_cast<int>(saved.getSize())));

    EXPECT_EQ(p.session().presetName(), "Night Bus");
    // The path is compared as text, and the preset's name and values come from the block, so the
    // file need not exist.
    EXPECT_EQ(p.session().state().presetPath(),
              "/home/someone/Library/Audio/Presets/NORVE AUDIO/RidoZeze/Night Bus.napreset");
    EXPECT_TRUE(p.session().mixLock());
    EXPECT_EQ(p.session().editorWidth(), 900);
    EXPECT_EQ(p.session().activeSlot(), 1);
    // antialias was switched on just before the restore and has no entry in the block, so 0 here
    // means it was reset to its default.
    const std::pair<const char*, float> live[] = {
        {"feedback", 8.5f}, {"echopan", -40.0f}, {"highcut", 6000.0f}, {"splice", 1.0f}, {"sync", 1.0f},
        {"note", 7.0f},     {"bypass", 1.0f},    {"mode", 0.0f},       {"rate", 5.0f},   {"antialias", 0.0f}};
    for (const auto& [id, value] : live)
        EXPECT_NEAR(real(id), value, 1e-3f) << id;
    const std::pair<const char*, float> stored[] = {{"rate", 7.25f}, {"mode", 9.0f},     {"lowcut", 180.0f},
                                                    {"duck", 35.0f}, {"feedback", 1.5f}, {"age", 0.0f}};
    for (const auto& [id, value] : stored)
        EXPECT_NEAR(storedReal(p, id), value, 1e-3f) << id;
    EXPECT_EQ(p.session().otherSlot().preset, "Rockabilly Slap");

    // The same document, attribute for attribute, but for the switch added since, saved off.
    const auto again =
        juce::AudioProcessor::getXmlFromBinary(state().getData(), static_cast<int>(state().getSize()));
    ASSERT_NE(again, nullptr);
    // Finds the direct child of the root, which is the live entry. The slot's entries are left as
    // they are.
    auto* added = again->getChildByAttribute("id", "antialias");
    ASSERT_NE(added, nullptr);
    // The fallback of -1 keeps a missing value attribute from passing as 0.
    EXPECT_EQ(added->getDoubleAttribute("value", -1.0), 0.0);
    // Passing true also deletes the element, so added must not be used after this.
    again->removeChildElement(added, true);
    juce::MemoryBlock resaved;
    juce::AudioProcessor::copyXmlToBinary(*again, resaved);
    // Compares whole blocks, so attribute order, number format and wrapping must all match the
    // stored file.
    EXPECT_EQ(resaved, saved);
}
