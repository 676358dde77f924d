#pragma once

#include "plugin/processor/PluginProcessor.h"

#include <gtest/gtest.h>

inline float realValue(RidoZezeProcessor& p, const char* id)
{
    auto& q = *p.tree.getParameter(id);
    return q.convertFrom0to1(q.getValue());
}

// A processor with shorthands for reading and changing parameters in real units,
// and a home folder of its own so that preset files never touch the real one.
class ProcessorTest : public ::testing::Test
{
protected:
    ProcessorTest()
    {
        home = juce::File::createTempFile("home");
        home.createDirectory();
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ProcessorTest() override { home.deleteRecursively(); }

    juce::RangedAudioParameter& param(const char* id) { return *p.tree.getParameter(id); }
    float real(const char* id) { return realValue(p, id); }
    // Sets a value as a host's automation would: no gesture.
    void set(const char* id, float value) { param(id).setValueNotifyingHost(param(id).convertTo0to1(value)); }
    // Turns a control as the editor's attachment does, and lets the message loop deliver the deferred mark.
    void turn(const char* id, float value)
    {
        param(id).beginChangeGesture();
        set(id, value);
        param(id).endChangeGesture();
        p.history().flushPendingMark();
    }
    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        p.getStateInformation(block);
        return block;
    }

    juce::File home;
    RidoZezeProcessor p;
};
