#include "tools/render/Snapshot.h"

#include "tools/render/Render.h"

#include <iostream>

juce::Image snapshotOf(RidoZezeProcessor& processor, int width, float displayScale)
{
    // The editor runs its refresh once while it is built, so it shows the settings as they are now.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    editor->setSize(width, width / 3);
    return editor->createComponentSnapshot(editor->getLocalBounds(), true, displayScale);
}

int writeSnapshot(const RenderOptions& options)
{
    RidoZezeProcessor processor;
    if (const auto error = applySettings(processor, options))
    {
        std::cerr << "korvane-render: " << *error << '\n';
        return 1;
    }
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.snapshot);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream(snapshotOf(processor, options.snapshotWidth), out))
    {
        std::cerr << "korvane-render: cannot write " << file.getFullPathName() << '\n';
        return 1;
    }
    return 0;
}
