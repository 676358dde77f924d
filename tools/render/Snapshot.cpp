/*
 * Draws the plug-in's editor offscreen and saves the picture. writeSnapshot settles the image
 * format and the target first, so a bad file name fails before a processor is built; it then
 * applies the settings, and only after that does snapshotOf create the editor.
 */
#include "tools/render/Snapshot.h"

#include "tools/render/Paths.h"
#include "tools/render/Settings.h"

juce::Image snapshotOf(RidoZezeProcessor& processor, int width, float displayScale)
{
    // The editor runs its refresh once while it is built, so it shows the settings as they are now.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    // Integer division: a width of 1000 gives a height of 333.
    editor->setSize(width, width / 3);
    return editor->createComponentSnapshot(editor->getLocalBounds(), true, displayScale);
}

std::optional<juce::String> writeSnapshot(const RenderOptions& options)
{
    const auto name = "snapshot " + options.snapshot;
    const auto file = fromCommandLine(options.snapshot);
    std::unique_ptr<juce::ImageFileFormat> format;
    if (file.hasFileExtension("png"))
        format = std::make_unique<juce::PNGImageFormat>();
    else if (file.hasFileExtension("jpg;jpeg"))
        format = std::make_unique<juce::JPEGImageFormat>();
    else
        return name + " must end in .png, .jpg or .jpeg";
    if (auto error = unwritableTarget(file, name))
        return error;

    RidoZezeProcessor processor;
    if (auto error = applySettings(processor, options))
        return error;
    const auto image = snapshotOf(processor, options.snapshotWidth);
    // The picture goes to a temporary file first, so a failed write leaves an existing target as
    // it was.
    juce::TemporaryFile temp(file);
    {
        // The inner scope closes this stream before the temporary file replaces the target.
        juce::FileOutputStream out(temp.getFile());
        if (!out.openedOk() || !format->writeImageToStream(image, out))
            return name + " cannot be written";
        // Output is buffered, so a write error may show only after the flush.
        out.flush();
        if (out.getStatus().failed())
            return name + " cannot be written";
    }
    if (!temp.overwriteTargetFileWithTemporary())
        return name + " cannot be written";
    return std::nullopt;
}
