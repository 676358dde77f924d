/*
 * Passes the panel's requests on to the processor. It holds a reference and caches nothing, so
 * each read gives the present value and the processor must outlive the view.
 */
#include "plugin/editor/PanelView.h"

#include "plugin/editor/PanelRefresh.h"
#include "plugin/processor/PluginProcessor.h"

PanelView::PanelView(RidoZezeProcessor& p) : processor(p) {}

juce::RangedAudioParameter& PanelView::parameter(Param p) const
{
    return processor.parameter(p);
}

float PanelView::value(Param p) const
{
    return processor.value(p);
}

std::array<double, 3> PanelView::headTimes() const
{
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no arguments.
    return ::headTimes(processor.live(Param::rate), processor.live(Param::note),
                       processor.live(Param::sync) >= 0.5f, processor.meters().tempo());
}

Meters& PanelView::meters() const
{
    return processor.meters();
}

Session& PanelView::session() const
{
    return processor.session();
}

UndoHistory& PanelView::history() const
{
    return processor.history();
}

PresetLibrary& PanelView::presets() const
{
    return processor.presets();
}
