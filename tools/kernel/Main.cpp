// tolvin-kernel-response [OUTPUT.png]: the drifted read's 16-tap kernel measured in frequency. Prints
// the worst passband deviation over every phase and the weakest image rejection for a few band edges,
// and draws both (docs/kernel-response.png is this tool's picture).
#include "KernelResponse.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <iostream>

namespace
{
using namespace KernelResponse;

constexpr double kSampleRate = 48000.0; // only to prepare the core; the table does not depend on it
constexpr double kBandEdges[] = { 0.25, 0.3, 0.35, 0.4, 0.45 }; // multiples of the sample rate
constexpr int kImages = 8;

constexpr int kWidth = 1400, kHeight = 620, kMargin = 70, kGap = 90;
constexpr int kPlottedPhases[] = { 0, 32, 64, 96, 128 }; // a row and its mirror have one magnitude
// Half the sample rate is the right edge, since a row's magnitude repeats mirrored beyond it.
constexpr double kPassbandTopDb = 0.5, kPassbandBottomDb = -6.0, kPassbandRight = 0.5;
// The plot ends at 4 fs while the printed figures search images up to kImages, so the printed
// worst frequency can lie to the right of what is drawn.
constexpr double kKernelTopDb = 10.0, kKernelBottomDb = -140.0, kKernelRight = 4.0;
constexpr int kCurvePoints = 700;

const juce::Colour kBackground{ 0xff15171a }, kGrid{ 0xff2c3036 }, kText{ 0xffd8dadf }, kBand{ 0x2250c8ff };

// Plot area together with its scales: frequency runs from 0 at the left edge to right, and gain
// from topDb down to bottomDb.
struct Panel
{
    juce::Rectangle<float> area;
    double right, topDb, bottomDb;

    // Gain is clamped, so a curve that leaves the range runs along the frame instead of out of it;
    // x is not clamped and callers must keep it within 0 to right. With 0.5 dB at the top and -6
    // dB at the bottom, 0 dB lands 0.5 / 6.5, about 8 %, of the height below the top.
    juce::Point<float> at (double x, double db) const
    {
        const auto clamped = juce::jlimit (bottomDb, topDb, db);
        return { area.getX() + (float) (x / right) * area.getWidth(),
                 area.getY() + (float) ((topDb - clamped) / (topDb - bottomDb)) * area.getHeight() };
    }
};

void drawFrame (juce::Graphics& g, const Panel& p, const juce::String& title, double xStep, double dbStep)
{
    g.setColour (kGrid);
    // The small tolerance keeps the last line when repeated addition of a step such as 0.05 ends a
    // hair above the right edge.
    for (double x = 0.0; x <= p.right + 1e-9; x += xStep)
    {
        g.drawVerticalLine (juce::roundToInt (p.at (x, 0).x), p.area.getY(), p.area.getBottom());
        g.setColour (kText);
        g.drawText (juce::String (x, 2) + " fs",
                    juce::Rectangle<float> (60, 16).withCentre (p.at (x, p.bottomDb).translated (0, 12)),
                    juce::Justification::centred);
        g.setColour (kGrid);
    }
    // Lines are counted up from the bottom, so the top edge gets one only if the range is a whole
    // number of steps: -140 to 10 dB in steps of 20 ends at 0 dB.
    for (double db = p.bottomDb; db <= p.topDb + 1e-9; db += dbStep)
    {
        g.drawHorizontalLine (juce::roundToInt (p.at (0, db).y), p.area.getX(), p.area.getRight());
        g.setColour (kText);
        g.drawText (juce::String (db, 1) + " dB",
                    juce::Rectangle<float> (60, 16).withCentre (p.at (0, db).translated (-34, 0)),
                    juce::Justification::centredRight);
        g.setColour (kGrid);
    }
    g.setColour (kText);
    g.drawText (title, p.area.withHeight (24).translated (0, -30), juce::Justification::centredLeft);
}

// gainAt takes a frequency in multiples of the sample rate and returns linear gain. The conversion
// through toDb has a floor, so a perfect null becomes a very low finite level, which Panel::at
// then clamps to the bottom edge.
template<typename Response>
void drawCurve (juce::Graphics& g, const Panel& p, juce::Colour colour, Response&& gainAt)
{
    juce::Path curve;
    for (int i = 0; i <= kCurvePoints; ++i)
    {
        const double x = p.right * i / kCurvePoints;
        const auto point = p.at (x, toDb (gainAt (x)));
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (1.6f));
}

juce::Image draw (const DriftCore& core)
{
    juce::Image image (juce::Image::RGB, kWidth, kHeight, true);
    juce::Graphics g (image);
    g.fillAll (kBackground);

    // Two equal panels share what the margins and the gap leave: (1400 - 140 - 90) / 2 = 585
    // pixels each.
    const auto panelWidth = (float) (kWidth - 2 * kMargin - kGap) / 2.0f;
    const Panel passband{ { (float) kMargin, 60.0f, panelWidth, (float) kHeight - 130.0f },
                          kPassbandRight,
                          kPassbandTopDb,
                          kPassbandBottomDb };
    const Panel kernel{ { (float) kMargin + panelWidth + kGap, 60.0f, panelWidth, (float) kHeight - 130.0f },
                        kKernelRight,
                        kKernelTopDb,
                        kKernelBottomDb };

    drawFrame (g, passband, "Each phase's row: gain against frequency (phases 0, 32, 64, 96, 128 of 256)",
               0.05, 0.5);
    for (size_t i = 0; i < std::size (kPlottedPhases); ++i)
    {
        // Hues are spread over 0 to 0.64 only, because hue wraps round and values near 1 would
        // look like the first red again.
        const auto colour =
            juce::Colour::fromHSV ((float) i / (float) std::size (kPlottedPhases) * 0.8f, 0.6f, 0.95f, 1.0f);
        drawCurve (g, passband, colour, [&] (double f) { return rowMagnitude (core, kPlottedPhases[i], f); });
        g.setColour (colour);
        g.drawText (
            "phase " + juce::String (kPlottedPhases[i]),
            juce::Rectangle<float> (110.0f, 18.0f)
                .withPosition (passband.area.getX() + 12.0f,
                               passband.area.getY() + 0.3f * passband.area.getHeight() + 20.0f * (float) i),
            juce::Justification::centredLeft);
    }

    drawFrame (g, kernel,
               "All rows as one kernel: images of a band up to 0.4 fs (shaded) are what a read folds back",
               0.5, 20.0);
    // The translucent bands go down before the curve so that they do not tint it.
    g.setColour (kBand);
    for (int k = 1; k <= (int) kKernelRight; ++k)
    {
        // The last band would reach 4.4 fs, past the panel, and Panel::at does not limit x, so its
        // right side is cut at 4 fs.
        const auto left = kernel.at (k - 0.4, kKernelTopDb),
                   right = kernel.at (std::min ((double) k + 0.4, kKernelRight), kKernelBottomDb);
        g.fillRect (juce::Rectangle<float> (left, right));
    }
    // Each point sums over every phase and tap, which makes this curve far costlier than a single
    // row's.
    drawCurve (g, kernel, juce::Colour (0xffffc857), [&] (double f) { return kernelMagnitude (core, f); });
    return image;
}
}

int main (int argc, char* argv[])
{
    DriftCore core;
    core.prepare (kSampleRate, 100.0f, 1);

    std::printf ("band edge   worst passband deviation (any phase)   weakest image rejection (%d images)\n",
                 kImages);
    // Each edge is used twice: as the top of the passband and as the half width of the image
    // bands, so 0.4 checks 0 to 0.4 and then 0.6 to 1.4, 1.6 to 2.4 and so on.
    for (const auto edge : kBandEdges)
    {
        const auto pass = passbandDeviation (core, edge);
        const auto images = imageRejection (core, edge, kImages);
        std::printf ("%.2f fs     %+8.3f dB (phase %3d at %.3f fs)          %8.1f dB (at %.3f fs)\n", edge,
                     pass.worstDb, pass.phase, pass.frequency, images.worstDb, images.frequency);
    }

    // Without an output path the printed table is the whole result, and that counts as success.
    if (argc < 2)
        return 0;

    const juce::ScopedJuceInitialiser_GUI* noGui = nullptr; // fonts and images need no message loop
    juce::ignoreUnused (noGui);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    // FileOutputStream appends to an existing file, so an older picture has to go first or the new
    // data would follow it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // The picture is drawn only once the stream has opened, so a bad path fails without the cost
    // of the curves.
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (draw (core), out))
    {
        std::cerr << "tolvin-kernel-response: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << file.getFullPathName() << "\n";
    return 0;
}
