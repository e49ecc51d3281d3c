// The executable's two stream decoders, called from the library the memo
// serves (here the tests' own, ThemeImageMemoCaller.cpp, as GTK's in the
// program), against gdk-pixbuf's own (the next definition) given the same
// bytes: what the memo serves and what it passes on must be exactly what
// gdk-pixbuf gives, image or error, with the stream left as gdk-pixbuf
// leaves it; the test program's own calls it never serves. On a release
// outside those it serves (ThemeImageMemoReleases.h) it serves and keeps
// nothing, and every decode is gdk-pixbuf's.
#include <gtest/gtest.h>

#include "desktop/startup/ThemeImageMemo.h"
#include "ThemeImageMemoCaller.h"
#include "ThemeImageMemoReleases.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using FromStream = GdkPixbuf* (*)(GInputStream*, GCancellable*, GError**);
using FromStreamAtScale = GdkPixbuf* (*)(GInputStream*, gint, gint, gboolean, GCancellable*,
                                         GError**);

FromStream RealFromStream()
{
    return reinterpret_cast<FromStream>(dlsym(RTLD_NEXT, "gdk_pixbuf_new_from_stream"));
}

FromStreamAtScale RealAtScale()
{
    return reinterpret_cast<FromStreamAtScale>(
        dlsym(RTLD_NEXT, "gdk_pixbuf_new_from_stream_at_scale"));
}

ThemeImageMemoCounts Counts()
{
    ThemeImageMemoCounts counts{};
    DrenlowThemeImageMemoCounts(&counts);
    return counts;
}

const bool kServes = ThemeImageMemoServesHere();

// Outside its releases the memo answers nothing and keeps nothing.
void ExpectStoodAside(const ThemeImageMemoCounts& before, const ThemeImageMemoCounts& after,
                      const std::string& what)
{
    EXPECT_EQ(after.served, before.served) << what << ": served outside the memo's releases";
    EXPECT_EQ(after.entries, 0u) << what << ": kept outside the memo's releases";
}

// A symbolic mark such as a theme's, recoloured as GTK wraps it; `tag`
// makes distinct content of the same drawing.
std::string Svg(int width, int height, const std::string& tag = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\"><style>path { fill: #2e3436 !important; }</style><!--" + tag +
           "--><path d=\"M 1 5 L 4 9 L 11 1 L 13 3 L 4 13 L 0 7 Z\"/>"
           "<rect x=\"1\" y=\"1\" width=\"3\" height=\"2\" style=\"fill:#ff0000\"/></svg>\n";
}

// A PNG drawn here and written by gdk-pixbuf's own encoder; with noise it
// hardly compresses.
std::string Png(int width, int height, bool noise, const char* key = nullptr,
                const char* value = nullptr)
{
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    guchar* pixels = gdk_pixbuf_get_pixels(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    guint32 seed = 12345;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width * 4; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            pixels[y * stride + x] =
                noise ? static_cast<guchar>(seed >> 16) : static_cast<guchar>(x * 7 + y * 3);
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const gboolean saved =
        key ? gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", &error, key, value, nullptr)
            : gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", &error, nullptr);
    EXPECT_TRUE(saved) << (error ? error->message : "");
    g_clear_error(&error);
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(image);
    return bytes;
}

GInputStream* MemoryStream(const std::string& bytes)
{
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    g_bytes_unref(data);
    return stream;
}

// What one decode gave: the image's every property and byte, or the error,
// and where the stream was left.
struct Outcome
{
    bool decoded = false;
    int width = 0, height = 0, channels = 0, bits = 0, stride = 0;
    bool alpha = false;
    std::string pixels;
    std::vector<std::string> options;
    GQuark domain = 0;
    int code = 0;
    std::string message;
    goffset left = -1;
    GdkPixbuf* image = nullptr; // owned by the outcome
    Outcome() = default;
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;
    Outcome(Outcome&& other) noexcept { *this = std::move(other); }
    Outcome& operator=(Outcome&& other) noexcept
    {
        std::swap(decoded, other.decoded);
        width = other.width, height = other.height, channels = other.channels;
        bits = other.bits, stride = other.stride, alpha = other.alpha;
        pixels = std::move(other.pixels);
        options = std::move(other.options);
        domain = other.domain, code = other.code, message = std::move(other.message);
        left = other.left;
        std::swap(image, other.image);
        return *this;
    }
    ~Outcome()
    {
        if (image)
            g_object_unref(image);
    }
};

Outcome Describe(GdkPixbuf* image, GError* error, GInputStream* stream)
{
    Outcome out;
    if (G_IS_SEEKABLE(stream))
        out.left = g_seekable_tell(G_SEEKABLE(stream));
    if (image)
    {
        out.decoded = true;
        out.image = image;
        out.width = gdk_pixbuf_get_width(image);
        out.height = gdk_pixbuf_get_height(image);
        out.channels = gdk_pixbuf_get_n_channels(image);
        out.bits = gdk_pixbuf_get_bits_per_sample(image);
        out.stride = gdk_pixbuf_get_rowstride(image);
        out.alpha = gdk_pixbuf_get_has_alpha(image);
        out.pixels.assign(reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(image)),
                          gdk_pixbuf_get_byte_length(image));
        GHashTable* options = gdk_pixbuf_get_options(image);
        GHashTableIter it;
        gpointer key, value;
        g_hash_table_iter_init(&it, options);
        while (g_hash_table_iter_next(&it, &key, &value))
            out.options.push_back(std::string(static_cast<char*>(key)) + "=" +
                                  static_cast<char*>(value));
        std::sort(out.options.begin(), out.options.end());
        g_hash_table_unref(options);
    }
    if (error)
    {
        out.domain = error->domain;
        out.code = error->code;
        out.message = error->message;
        g_error_free(error);
    }
    return out;
}

// How a decode is asked for: through the memo from the library it serves,
// or from gdk-pixbuf itself.
struct Call
{
    bool atScale;
    int width, height;
    gboolean preserve;
};

Outcome Decode(bool real, const Call& call, GInputStream* stream, GCancellable* cancellable = nullptr)
{
    GError* error = nullptr;
    GdkPixbuf* image = nullptr;
    if (call.atScale)
        image = (real ? RealAtScale() : ThemeImageMemoCallerAtScale)(
            stream, call.width, call.height, call.preserve, cancellable, &error);
    else
        image = (real ? RealFromStream() : ThemeImageMemoCallerFromStream)(stream, cancellable,
                                                                            &error);
    return Describe(image, error, stream);
}

Outcome DecodeBytes(bool real, const Call& call, const std::string& bytes, goffset skip = 0)
{
    GInputStream* stream = MemoryStream(bytes);
    if (skip)
        g_seekable_seek(G_SEEKABLE(stream), skip, G_SEEK_SET, nullptr, nullptr);
    Outcome out = Decode(real, call, stream);
    g_object_unref(stream);
    return out;
}

void ExpectSame(const Outcome& seen, const Outcome& wanted, const std::string& what)
{
    EXPECT_EQ(seen.decoded, wanted.decoded) << what << ": " << seen.message;
    EXPECT_EQ(seen.width, wanted.width) << what;
    EXPECT_EQ(seen.height, wanted.height) << what;
    EXPECT_EQ(seen.channels, wanted.channels) << what;
    EXPECT_EQ(seen.bits, wanted.bits) << what;
    EXPECT_EQ(seen.stride, wanted.stride) << what;
    EXPECT_EQ(seen.alpha, wanted.alpha) << what;
    EXPECT_TRUE(seen.pixels == wanted.pixels) << what << ": the pixels differ";
    EXPECT_EQ(seen.options, wanted.options) << what;
    EXPECT_EQ(seen.domain, wanted.domain) << what;
    EXPECT_EQ(seen.code, wanted.code) << what;
    EXPECT_EQ(seen.message, wanted.message) << what;
    EXPECT_EQ(seen.left, wanted.left) << what << ": the stream is left elsewhere";
}

const Call kMark{true, 14, 14, TRUE};
const Call kMarkAtTwice{true, 28, 28, TRUE};
const Call kWhole{false, -1, -1, FALSE};

} // namespace

// Served twice from the memo, each time exactly what gdk-pixbuf makes of the
// bytes: the mark at both scales, a PNG with its text options, a stream read
// from the middle.
TEST(ThemeImageMemo, RepeatedDecodesAreServedAsGdkPixbufDecodesThem)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Call call;
        goffset skip;
    };
    const std::string png = Png(16, 16, false, "tEXt::Title", "check");
    const std::vector<Case> cases = {
        {"the mark at 14 px", Svg(16, 16, "a"), kMark, 0},
        {"the mark at 28 px", Svg(16, 16, "a"), kMarkAtTwice, 0},
        {"the mark, wider than asked, aspect kept", Svg(16, 8, "a"), {true, 14, 14, TRUE}, 0},
        {"the mark, wider than asked, stretched", Svg(16, 8, "a"), {true, 14, 14, FALSE}, 0},
        {"the mark, height free", Svg(16, 8, "a"), {true, 20, -1, TRUE}, 0},
        {"the mark as it is", Svg(16, 16, "a"), kWhole, 0},
        {"a PNG with a title", png, kWhole, 0},
        {"a PNG at a size", png, {true, 8, 8, TRUE}, 0},
        {"a PNG after 5 other bytes", "xxxxx" + png, kWhole, 5},
    };
    for (const Case& c : cases)
    {
        const Outcome wanted = DecodeBytes(true, c.call, c.bytes, c.skip);
        ASSERT_TRUE(wanted.decoded) << c.what << ": " << wanted.message;
        const ThemeImageMemoCounts before = Counts();
        const Outcome first = DecodeBytes(false, c.call, c.bytes, c.skip);
        const Outcome second = DecodeBytes(false, c.call, c.bytes, c.skip);
        const ThemeImageMemoCounts after = Counts();
        ExpectSame(first, wanted, std::string(c.what) + ", first");
        ExpectSame(second, wanted, std::string(c.what) + ", again");
        EXPECT_EQ(after.calls - before.calls, 2u) << c.what;
        if (kServes)
            EXPECT_GE(after.served - before.served, 1u) << c.what << ": the memo served nothing";
        else
            ExpectStoodAside(before, after, c.what);
    }
}

// The test program's own decodes, made as GTK makes its own but from
// elsewhere, are gdk-pixbuf's as they come: none served, none kept, not even
// of bytes the memo holds for the library it serves.
TEST(ThemeImageMemo, TheProgramsOwnDecodesAreNotServed)
{
    const std::string mark = Svg(16, 16, "own call");
    const std::string png = Png(16, 16, false);
    const auto own = [](const Call& call, const std::string& bytes) {
        GInputStream* stream = MemoryStream(bytes);
        GError* error = nullptr;
        GdkPixbuf* image =
            call.atScale ? gdk_pixbuf_new_from_stream_at_scale(stream, call.width, call.height,
                                                               call.preserve, nullptr, &error)
                         : gdk_pixbuf_new_from_stream(stream, nullptr, &error);
        Outcome out = Describe(image, error, stream);
        g_object_unref(stream);
        return out;
    };
    for (const auto& [what, call, bytes] :
         {std::make_tuple("the mark", kMark, mark), std::make_tuple("a PNG", kWhole, png)})
    {
        const Outcome wanted = DecodeBytes(true, call, bytes);
        ASSERT_TRUE(wanted.decoded) << what << ": " << wanted.message;
        const ThemeImageMemoCounts before = Counts();
        ExpectSame(own(call, bytes), wanted, std::string(what) + ", the program's first");
        ExpectSame(own(call, bytes), wanted, std::string(what) + ", the program's second");
        const ThemeImageMemoCounts after = Counts();
        EXPECT_EQ(after.calls - before.calls, 2u) << what;
        EXPECT_EQ(after.served, before.served) << what << ": the program's decode was served";
        EXPECT_EQ(after.entries, before.entries) << what << ": the program's decode was kept";

        // The served library's decodes of the same bytes are served ...
        ExpectSame(DecodeBytes(false, call, bytes), wanted, std::string(what) + ", served's first");
        ExpectSame(DecodeBytes(false, call, bytes), wanted, std::string(what) + ", served's again");
        const ThemeImageMemoCounts served = Counts();
        if (kServes)
            EXPECT_EQ(served.served, after.served + 1) << what << ": the library's decode not served";
        else
            ExpectStoodAside(after, served, what);
        // ... and the program's still are not.
        ExpectSame(own(call, bytes), wanted, std::string(what) + ", the program's third");
        EXPECT_EQ(Counts().served, served.served) << what << ": the program's decode was served";
    }
}

// A key is the whole of what was asked: the same bytes at another size, with
// another aspect rule or through the other function, and bytes that differ
// only near their end, are each decoded for what they are.
TEST(ThemeImageMemo, EachRequestGetsItsOwnImage)
{
    const std::string mark = Svg(16, 8, "key");
    const std::vector<std::pair<std::string, Call>> requests = {
        {mark, kMark},
        {mark, kMarkAtTwice},
        {mark, {true, 14, 28, TRUE}},
        {mark, {true, 14, 14, FALSE}},
        {mark, {true, -1, -1, TRUE}},
        {mark, kWhole},
        {mark + " ", kMark},
        // As long, and the same but for the last colour.
        {mark.substr(0, mark.rfind("#ff0000")) + "#00ff00" +
             mark.substr(mark.rfind("#ff0000") + 7), kMark},
    };
    // Twice round, so that the second round meets every request kept.
    for (int round = 0; round < 2; ++round)
    {
        for (size_t i = 0; i < requests.size(); ++i)
        {
            const Outcome wanted = DecodeBytes(true, requests[i].second, requests[i].first);
            ASSERT_TRUE(wanted.decoded) << "request " << i << ": " << wanted.message;
            ExpectSame(DecodeBytes(false, requests[i].second, requests[i].first), wanted,
                       "request " + std::to_string(i) + ", round " + std::to_string(round));
        }
    }
}

// What the memo must leave to gdk-pixbuf gets exactly gdk-pixbuf's result:
// a file's stream, a memory stream longer than the memo reads, bytes that
// are no image or a cut one, a cancellable, a size gdk-pixbuf refuses.
TEST(ThemeImageMemo, WhatItDoesNotTakeIsGdkPixbufsOwn)
{
    const std::string big = Png(160, 160, true);
    ASSERT_GT(big.size(), 64u * 1024) << "the noise compressed too well";
    const std::string mark = Svg(16, 16, "pass");
    const std::string png = Png(16, 16, false);
    char path[] = "/tmp/drenlow-memo-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, png.data(), png.size()), static_cast<ssize_t>(png.size()));
    close(fd);

    struct Case
    {
        const char* what;
        std::function<GInputStream*()> open;
        Call call;
        bool cancellable;
    };
    const auto openFile = [&] {
        GFile* file = g_file_new_for_path(path);
        GInputStream* stream = G_INPUT_STREAM(g_file_read(file, nullptr, nullptr));
        g_object_unref(file);
        return stream;
    };
    const std::vector<Case> cases = {
        {"a file", openFile, kWhole, false},
        {"a file at a size", openFile, kMark, false},
        {"a long memory stream", [&] { return MemoryStream(big); }, kWhole, false},
        {"a long memory stream at a size", [&] { return MemoryStream(big); }, kMark, false},
        {"no image", [] { return MemoryStream(std::string(300, 'x')); }, kWhole, false},
        {"no image, at a size", [] { return MemoryStream("<html>no</html>"); }, kMark, false},
        {"a cut PNG", [&] { return MemoryStream(png.substr(0, png.size() / 2)); }, kWhole, false},
        {"a cut SVG", [&] { return MemoryStream(mark.substr(0, mark.size() / 2)); }, kMark, false},
        {"an empty stream", [] { return MemoryStream(""); }, kWhole, false},
        {"with a cancellable", [&] { return MemoryStream(mark); }, kMark, true},
    };
    for (const Case& c : cases)
    {
        for (int round = 0; round < 2; ++round)
        {
            GInputStream* stream = c.open();
            ASSERT_NE(stream, nullptr) << c.what;
            GCancellable* cancellable = c.cancellable ? g_cancellable_new() : nullptr;
            const Outcome wanted = Decode(true, c.call, stream, cancellable);
            g_object_unref(stream);
            stream = c.open();
            const ThemeImageMemoCounts before = Counts();
            const Outcome seen = Decode(false, c.call, stream, cancellable);
            const ThemeImageMemoCounts after = Counts();
            g_object_unref(stream);
            if (cancellable)
                g_object_unref(cancellable);
            ExpectSame(seen, wanted, std::string(c.what) + ", round " + std::to_string(round));
            EXPECT_EQ(after.served, before.served) << c.what << ": served from the memo";
            EXPECT_EQ(after.entries, before.entries) << c.what << ": kept";
        }
    }
    unlink(path);
}

// A small drawing asked for at a large size is decoded each time, not kept.
TEST(ThemeImageMemo, LargeImagesAreNotKept)
{
    const std::string mark = Svg(16, 16, "large");
    for (const Call& call : {Call{true, 128, 128, TRUE}, Call{true, 65, 64, FALSE}})
    {
        const Outcome wanted = DecodeBytes(true, call, mark);
        for (int round = 0; round < 2; ++round)
        {
            const ThemeImageMemoCounts before = Counts();
            ExpectSame(DecodeBytes(false, call, mark), wanted, "at " + std::to_string(call.width));
            const ThemeImageMemoCounts after = Counts();
            EXPECT_EQ(after.served, before.served) << call.width << " px: served";
            EXPECT_EQ(after.entries, before.entries) << call.width << " px: kept";
        }
    }
    // The largest that is kept: 64 x 64 pixels of four bytes.
    const Call largestKept{true, 64, 64, TRUE};
    DecodeBytes(false, largestKept, mark);
    const ThemeImageMemoCounts before = Counts();
    ExpectSame(DecodeBytes(false, largestKept, mark), DecodeBytes(true, largestKept, mark),
               "at 64 px");
    if (kServes)
        EXPECT_EQ(Counts().served, before.served + 1) << "64 px: not served";
    else
        ExpectStoodAside(before, Counts(), "64 px");
}

// Each caller owns its image: one that paints over what it got, or drops
// it, changes nothing another caller gets.
TEST(ThemeImageMemo, ACallerChangingItsImageChangesNoOtherOne)
{
    const std::string mark = Svg(16, 16, "own");
    const Outcome wanted = DecodeBytes(true, kMark, mark);
    Outcome first = DecodeBytes(false, kMark, mark);
    Outcome second = DecodeBytes(false, kMark, mark);
    ASSERT_TRUE(first.decoded && second.decoded);
    EXPECT_NE(first.image, second.image) << "two callers share one image";
    gdk_pixbuf_fill(first.image, 0x12345678);
    gdk_pixbuf_fill(second.image, 0x9abcdef0);
    gdk_pixbuf_set_option(second.image, "tEXt::Changed", "yes");
    ExpectSame(DecodeBytes(false, kMark, mark), wanted, "after two callers painted theirs");
}

// However many different images pass, the memo keeps at most its 16, and
// the most recent of them are served.
TEST(ThemeImageMemo, EntriesStayBounded)
{
    for (int i = 0; i < 60; ++i)
    {
        DecodeBytes(false, kMark, Svg(16, 16, "bounded " + std::to_string(i)));
        ASSERT_LE(Counts().entries, 16u) << "after " << i + 1 << " images";
    }
    EXPECT_EQ(Counts().entries, kServes ? 16u : 0u);
    const ThemeImageMemoCounts before = Counts();
    ExpectSame(DecodeBytes(false, kMark, Svg(16, 16, "bounded 59")),
               DecodeBytes(true, kMark, Svg(16, 16, "bounded 59")), "the latest");
    if (kServes)
        EXPECT_EQ(Counts().served, before.served + 1) << "the latest image was not kept";
    else
        ExpectStoodAside(before, Counts(), "the latest");
    EXPECT_LE(Counts().bytes, 16u * (4096 + 64 * 1024));
}

// More distinct marks pass than the memo holds (16), and some come back
// again and again: a mark is served when fewer than 16 other distinct
// images came since it was last asked for, and decoded again otherwise. Each
// pattern's images are its own, so what earlier tests left in the memo is
// older than any of them.
TEST(ThemeImageMemo, AMarkUsedAgainAndAgainStaysServed)
{
    struct Case
    {
        const char* what;
        // Image n of the pattern, in the order asked for.
        std::vector<int> order;
    };
    const auto everyOther = [](int marks) {
        std::vector<int> order;
        for (int i = 1; i <= marks; ++i)
            order.insert(order.end(), {0, i});
        order.push_back(0);
        return order;
    };
    std::vector<int> twoKept;
    for (int i = 2; i < 42; ++i)
        twoKept.insert(twoKept.end(), {0, i, 1});
    std::vector<int> fifteenBetween;
    for (int round = 0; round < 4; ++round)
    {
        fifteenBetween.push_back(0);
        for (int i = 1; i <= 15; ++i)
            fifteenBetween.push_back(round * 15 + i);
    }
    fifteenBetween.push_back(0);
    std::vector<int> sixteenBetween = {0};
    for (int i = 1; i <= 16; ++i)
        sixteenBetween.push_back(i);
    sixteenBetween.insert(sixteenBetween.end(), {0, 0});
    std::vector<int> cycleOfSeventeen;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 17; ++i)
            cycleOfSeventeen.push_back(i);
    const std::vector<Case> cases = {
        {"one mark between 40 others", everyOther(40)},
        {"two marks between 40 others", twoKept},
        {"one mark with 15 others between its uses", fifteenBetween},
        {"one mark with 16 others between two uses", sixteenBetween},
        {"17 marks in turn", cycleOfSeventeen},
    };
    int pattern = 0;
    for (const Case& c : cases)
    {
        ++pattern;
        const auto mark = [&](int n) {
            return Svg(16, 16, "pattern " + std::to_string(pattern) + " mark " + std::to_string(n));
        };
        std::vector<Outcome> wanted;
        for (int n = 0; n <= *std::max_element(c.order.begin(), c.order.end()); ++n)
            wanted.push_back(DecodeBytes(true, kMark, mark(n)));
        for (auto now = c.order.begin(); now != c.order.end(); ++now)
        {
            const int n = *now;
            // The distinct others asked for since this one last was.
            const auto previous = std::find(std::make_reverse_iterator(now), c.order.rend(), n);
            const std::set<int> others(previous.base(), now);
            const bool kept = previous != c.order.rend() && others.size() < 16;
            const size_t at = static_cast<size_t>(now - c.order.begin());
            const std::string what = std::string(c.what) + ", mark " + std::to_string(n) +
                                     " asked for at " + std::to_string(at);
            const ThemeImageMemoCounts before = Counts();
            ExpectSame(DecodeBytes(false, kMark, mark(n)), wanted[static_cast<size_t>(n)], what);
            const ThemeImageMemoCounts after = Counts();
            if (!kServes)
                ExpectStoodAside(before, after, what);
            else if (kept)
                EXPECT_EQ(after.served, before.served + 1)
                    << what << ": decoded again, " << others.size() << " others since its last use";
            else
                EXPECT_EQ(after.served, before.served) << what << ": served, never asked for or "
                                                       << others.size() << " others since";
        }
    }
}

// Loader threads decode side by side; each gets exactly gdk-pixbuf's image.
TEST(ThemeImageMemo, ThreadsDecodingTogetherEachGetTheirImage)
{
    std::vector<std::string> marks;
    std::vector<Outcome> wanted;
    for (int i = 0; i < 4; ++i)
    {
        marks.push_back(Svg(16, 16, "thread " + std::to_string(i)));
        wanted.push_back(DecodeBytes(true, i % 2 ? kMarkAtTwice : kMark, marks.back()));
    }
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&, t] {
            for (int n = 0; n < 100; ++n)
            {
                const int i = (t + n) % 4;
                const Outcome seen = DecodeBytes(false, i % 2 ? kMarkAtTwice : kMark, marks[i]);
                if (!seen.decoded || seen.pixels != wanted[i].pixels ||
                    seen.width != wanted[i].width)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}
