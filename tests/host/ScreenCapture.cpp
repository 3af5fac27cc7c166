/*
 * Captures an area of the screen and measures images by their grey levels: how much two of them
 * differ, and how steep the edges in one are. Both measures work on the flat, row-by-row list from
 * greyLevels(). The capture goes through GDI on Windows and through ImageMagick's import tool
 * elsewhere. Scripts reach the steepness measure through a command line flag, which ends the
 * process once it has been handled.
 */
#include "ScreenCapture.h"

#include "HostSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace HostSupport
{
namespace
{
    // Steps at or below this share of the span are left out of the mean, so faint shading doesn't
    // pull it down.
    constexpr double kEdgeShare = 0.1;
    constexpr const char* kSteepnessFlag = "--edge-steepness=";
}

std::vector<float> greyLevels (const juce::Image& image)
{
    std::vector<float> levels;
    levels.reserve ((size_t) (image.getWidth() * image.getHeight()));
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            levels.push_back ((c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f);
        }
    return levels;
}

void saveCapture (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("TOLVIN_SCREENSHOT_DIR", {});
    if (folder.isEmpty() || !image.isValid())
        return;
    const juce::File shots (hostPath (folder));
    const auto file = shots.getChildFile (name + ".png");
    // A JUCE file output stream appends to an existing file, so an earlier capture of the same
    // name has to go first. Deleting a file that isn't there counts as success.
    if (!shots.createDirectory() || !file.deleteFile())
        return;
    if (auto stream = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *stream);
}

double shareDiffering (const juce::Image& a, const juce::Image& b)
{
    constexpr float kDifferent = 0.05f;
    const auto first = greyLevels (a), second = greyLevels (b);
    // Images without pixels or with unequal pixel counts count as wholly different, which also
    // keeps the index below within both lists.
    if (first.empty() || first.size() != second.size())
        return 1.0;
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        if (std::abs (first[i] - second[i]) > kDifferent)
            ++differing;
    return (double) differing / (double) first.size();
}

#if JUCE_WINDOWS
juce::Image captureScreen (juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    HDC screenDc = GetDC (nullptr);
    HDC copyDc = CreateCompatibleDC (screenDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top row first
    info.bmiHeader.biPlanes = 1;
    // Four bytes a pixel leave no padding at the row ends, so an offset follows from the width
    // alone: at width 100, pixel (2, 1) starts at byte 4 * (1 * 100 + 2) = 408.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (copyDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const auto previous = SelectObject (copyDc, bitmap);
    BitBlt (copyDc, 0, 0, area.getWidth(), area.getHeight(), screenDc, area.getX(), area.getY(), SRCCOPY);
    // GDI may batch its calls; the flush makes sure the copy has landed before the bits are read
    // directly.
    GdiFlush();
    const auto* pixels = static_cast<const juce::uint8*> (bits);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto* p = pixels + 4 * (y * area.getWidth() + x); // blue, green, red, unused
            image.setPixelAt (x, y, juce::Colour (p[2], p[1], p[0]));
        }
    // The bitmap can't be deleted while it is selected into a context, so the previous one goes
    // back first. Its pixel memory goes with it, which is why the image is filled before this.
    SelectObject (copyDc, previous);
    DeleteObject (bitmap);
    DeleteDC (copyDc);
    ReleaseDC (nullptr, screenDc);
    return image;
}
#else
juce::Image captureScreen (juce::Rectangle<int> area)
{
    // ImageMagick's import reads the root window, every window's pixels composed.
    const juce::TemporaryFile shot (".png");
    juce::ChildProcess import;
    // A tool that can't be started, takes over ten seconds or reports failure gives an invalid
    // image.
    if (!import.start (juce::StringArray{ "import", "-window", "root", shot.getFile().getFullPathName() }) ||
        !import.waitForProcessToFinish (10000) || import.getExitCode() != 0)
        return {};
    const auto screen = juce::ImageFileFormat::loadFrom (shot.getFile());
    // A clipped image still refers to the whole screen's pixels; the copy holds only the area.
    return screen.isValid() ? screen.getClippedImage (area).createCopy() : juce::Image();
}
#endif

double edgeSteepness (const juce::Image& image)
{
    const auto width = image.getWidth(), height = image.getHeight();
    const auto levels = greyLevels (image);
    if (levels.empty())
        return 0.0;
    // Sorted apart, because nth_element reorders its input and the loop below needs the pixels in
    // place.
    auto sorted = levels;
    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
    const double ground = sorted[sorted.size() / 2];
    // The ground is the median, so it stands for the background when that covers more than half
    // the image. Only brighter levels widen the span; it is zero for a flat image, which would
    // otherwise be divided by below.
    const double span = *std::max_element (levels.begin(), levels.end()) - ground;
    if (span <= 0.0)
        return 0.0;

    double sum = 0.0;
    int steps = 0;
    // Stops one short of the right and lower borders, whose pixels serve only as neighbours.
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x + 1 < width; ++x)
        {
            const auto here = levels[(size_t) (y * width + x)];
            const double step = std::max (std::abs (here - levels[(size_t) (y * width + x + 1)]),
                                          std::abs (here - levels[(size_t) ((y + 1) * width + x)]));
            if (step > kEdgeShare * span)
            {
                sum += step;
                ++steps;
            }
        }
    // With ground 0.2 and brightest 0.8 the span is 0.6 and steps above 0.06 count. A climb made
    // in one step of 0.6 gives 1.0; the same climb in three steps of 0.2 gives 0.2 / 0.6, about
    // 0.333.
    return steps == 0 ? 0.0 : sum / steps / span;
}

void printEdgeSteepnessIfAsked (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        if (!argument.startsWith (kSteepnessFlag))
            continue;
        const auto image = juce::ImageFileFormat::loadFrom (
            juce::File (argument.substring ((int) std::strlen (kSteepnessFlag))));
        if (!image.isValid())
        {
            // Errors go to the error stream, so a script reading standard output sees only the
            // number.
            std::cerr << "no image in " << argument << std::endl;
            std::exit (EXIT_FAILURE);
        }
        std::cout << juce::String (edgeSteepness (image), 3) << std::endl;
        std::exit (EXIT_SUCCESS);
    }
}
}
