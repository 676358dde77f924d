// Draws the panel artwork and writes the five images and the knob measurements header.
#include "tools/artwork/Artwork.h"

#include <iostream>
#include <stdexcept>

namespace
{
// Goes to standard output for --help, and to standard error with exit code 2 for arguments that
// cannot be used.
const char* const kUsage = R"(usage: korvane-artwork [--fonts FOLDER] OUTPUT_FOLDER
       korvane-artwork --icon SIZE FILE.png
Draws Korvane's panel artwork into OUTPUT_FOLDER: panel_bg.jpg, knob_big.png,
knob_shadow.png, logo_yellow.png, name_logo.png and KnobArtwork.h, the knob
measurements taken from the two knob images; or the app's icon, SIZE pixels square.

  --fonts FOLDER   where the DejaVu font files are (default /usr/share/fonts/truetype/dejavu)
)";

// Throws when the file cannot be opened or encoded; main() turns that into a message and exit code
// 1.
void write(const juce::Image& image, juce::ImageFileFormat& format, const juce::File& file)
{
    // FileOutputStream continues at the end of an existing file, so without this a rerun would
    // append to the old image.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk() || !format.writeImageToStream(image, out))
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
}

// Formats a C++ float literal with fixed decimals: 536 becomes 536.00f. The shadow drops ask for
// three decimals because 0.012 would shrink to 0.01 with two.
juce::String number(float v, int decimals = 2)
{
    return juce::String(v, decimals) + "f";
}

// Both measurements are in pixels of their own image, which differ in size, so the body's diameter
// is written once for each.
juce::String knobHeader(const art::KnobMeasure& knob, const art::KnobMeasure& shadow)
{
    juce::String h;
    h << "#pragma once\n\n"
      << "// Written by korvane-artwork (make artwork) from the alpha channels of knob_big.png and\n"
      << "// knob_shadow.png. Regenerate it with the images rather than editing it.\n"
      << "namespace KnobArtwork\n{\n"
      << "// knob_big.png: the body's diameter and its centre of rotation, in image pixels. The\n"
      << "// pointer stands at 12 o'clock when the image is not rotated.\n"
      << "inline constexpr float kImageBody = " << number(knob.body) << ";\n"
      << "inline constexpr float kImagePivotX = " << number(knob.pivotX) << ";\n"
      << "inline constexpr float kImagePivotY = " << number(knob.pivotY) << ";\n"
      << "inline constexpr float kImageAngle = 0.0f;\n\n"
      << "// knob_shadow.png: the body's diameter in shadow pixels, and the shadow's point that lies\n"
      << "// under the knob's centre.\n"
      << "inline constexpr float kShadowBody = " << number(shadow.body) << ";\n"
      << "inline constexpr float kShadowCentreX = " << number(shadow.pivotX) << ";\n"
      << "inline constexpr float kShadowCentreY = " << number(shadow.pivotY) << ";\n\n"
      << "// How far the shadow's own centre lies from the knob's centre, in body diameters: the\n"
      << "// light comes from above.\n"
      << "inline constexpr float kShadowDropX = " << number(art::kShadowDropX, 3) << ";\n"
      << "inline constexpr float kShadowDropY = " << number(art::kShadowDropY, 3) << ";\n"
      << "} // namespace KnobArtwork\n";
    return h;
}

int writeIcon(const juce::String& size, const juce::String& file)
{
    const int pixels = size.getIntValue();
    // getIntValue() stops at the first character that is not a digit, so "64px" would pass as 64
    // without the digit check. An empty size reads as 0 and fails the range.
    if (pixels < 16 || pixels > 1024 || !size.containsOnly("0123456789"))
    {
        std::cerr << kUsage;
        return 2;
    }
    juce::PNGImageFormat png;
    // The knob is painted afresh, so this mode needs neither the fonts nor an earlier run's
    // images.
    write(art::paintIcon(art::paintKnob(), pixels), png,
          juce::File::getCurrentWorkingDirectory().getChildFile(file));
    return 0;
}

// Returns the exit code: 0 when done or after --help, 2 for a usage error. Failures while working
// are thrown instead.
int run(const juce::StringArray& args)
{
    // Icon mode needs exactly these three arguments. With another count, --icon reaches the loop
    // below and is rejected as an unknown option.
    if (args.size() == 3 && args[0] == "--icon")
        return writeIcon(args[1], args[2]);
    juce::File fonts("/usr/share/fonts/truetype/dejavu");
    juce::String output;
    for (int i = 0; i < args.size(); ++i)
    {
        // Takes the next argument as its value; as the last argument it has none and falls through
        // to the usage error.
        if (args[i] == "--fonts" && i + 1 < args.size())
            fonts = juce::File(args[++i]);
        else if (args[i] == "--help")
        {
            std::cout << kUsage;
            return 0;
        }
        else if (output.isEmpty() && !args[i].startsWith("-"))
            output = args[i];
        else
        {
            // Reached by an unknown option and by a second output folder.
            std::cerr << kUsage;
            return 2;
        }
    }
    if (output.isEmpty())
    {
        std::cerr << kUsage;
        return 2;
    }

    // Loaded before the output folder is created, so a missing font stops the run without leaving
    // anything behind.
    const auto faces = art::Fonts::load(fonts);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(output);
    if (!folder.createDirectory())
        throw std::runtime_error("cannot create " + folder.getFullPathName().toStdString());

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.95f);

    // Kept in variables because they are both written and measured: the header then describes
    // exactly the images beside it.
    const auto knob = art::paintKnob();
    const auto shadow = art::paintKnobShadow();
    // The panel is opaque, so JPEG will do; the other images need PNG for their alpha.
    write(art::paintPanel(faces), jpeg, folder.getChildFile("panel_bg.jpg"));
    write(knob, png, folder.getChildFile("knob_big.png"));
    write(shadow, png, folder.getChildFile("knob_shadow.png"));
    write(art::paintMakerLogo(faces), png, folder.getChildFile("logo_yellow.png"));
    write(art::paintNameLogo(faces), png, folder.getChildFile("name_logo.png"));

    const auto header = folder.getChildFile("KnobArtwork.h");
    // The explicit line ending keeps the header's bytes the same on each platform.
    if (!header.replaceWithText(knobHeader(art::measureKnob(knob),
                                           art::measureShadow(shadow, art::kShadowDropX, art::kShadowDropY)),
                                false, false, "\n"))
        throw std::runtime_error("cannot write " + header.getFullPathName().toStdString());
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    try
    {
        return run(juce::StringArray(argv + 1, argc - 1));
    }
    catch (const std::exception& e)
    {
        std::cerr << "korvane-artwork: " << e.what() << '\n';
        return 1;
    }
}
