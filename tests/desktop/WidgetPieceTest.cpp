// A desktop piece owns the handlers it connects: they go when the piece lets
// go and when its widget goes, and an object that goes first is left alone;
// two pieces on one widget are two.
#include <gtest/gtest.h>

#include "desktop/Support.h"

namespace
{
// A file-level count because the log handler is registered with null user data. SetUp zeroes it
// and TearDown requires it to be still zero, so each test also fails on a GObject warning or
// critical.
int g_warnings = 0;

void CountWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer)
{
    ++g_warnings;
}

// Both signals run the same handler, so the count is a sum: a change of name and value adds 2, or
// 1 when no other object was given. The tests create it with new and never delete it, since LetGo
// or the widget's destruction does that.
class CountingPiece : public WidgetPiece
{
public:
    // Counts changes of the widget's name and of the other object's value.
    CountingPiece(GtkWidget* widget, GObject* other, bool* gone)
        : WidgetPiece(widget), gone_(gone)
    {
        Connect(widget, "notify::name", G_CALLBACK(OnChanged));
        if (other != nullptr)
            Connect(other, "notify::value", G_CALLBACK(OnChanged));
    }
    // Written through a pointer to the test's local, so the flag must outlive the piece.
    ~CountingPiece() override { *gone_ = true; }

    int calls = 0;

private:
    // The piece arrives as the handler's user data, which is what lets the tests look for leftover
    // handlers by its address.
    static void OnChanged(GObject*, GParamSpec*, gpointer piece)
    {
        ++static_cast<CountingPiece*>(piece)->calls;
    }

    bool* gone_;
};

class WidgetPieceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        handler_ = g_log_set_handler(
            "GLib-GObject",
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
            CountWarning, nullptr);
        g_warnings = 0;
        // Sinking the floating reference gives the fixture one of its own, so the widget's memory
        // stays valid after gtk_widget_destroy until TearDown.
        widget = GTK_WIDGET(g_object_ref_sink(gtk_label_new("")));
        other = G_OBJECT(g_object_ref_sink(gtk_adjustment_new(0, 0, 100, 1, 10, 0)));
    }
    void TearDown() override
    {
        if (widget != nullptr)
            g_object_unref(widget);
        if (other != nullptr)
            g_object_unref(other);
        // Removed only after both objects are released, so warnings from their disposal are
        // counted too.
        g_log_remove_handler("GLib-GObject", handler_);
        EXPECT_EQ(g_warnings, 0) << "GLib warned of a handler or an object";
    }

    // Counted by the piece when it still listens.
    void ChangeBoth(const char* name, double value)
    {
        gtk_widget_set_name(widget, name);
        // The value must differ from the current one and stay within 0 to 100, or no notification
        // comes and the expected counts fall short.
        gtk_adjustment_set_value(GTK_ADJUSTMENT(other), value);
    }

    GtkWidget* widget = nullptr;
    GObject* other = nullptr;

private:
    guint handler_ = 0;
};
} // namespace

TEST_F(WidgetPieceTest, LettingGoTakesEveryHandlerAlong)
{
    bool gone = false;
    CountingPiece* piece = new CountingPiece(widget, other, &gone);
    ChangeBoth("one", 1);
    ASSERT_EQ(piece->calls, 2);
    ChangeBoth("two", 2);
    ASSERT_EQ(piece->calls, 4);

    piece->LetGo();
    EXPECT_TRUE(gone);
    // Taken away here if still there: run, they would touch freed memory.
    EXPECT_EQ(g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                   nullptr, piece),
              0u)
        << "a handler on the widget outlived the piece";
    // The freed piece is only compared as an address here, never followed.
    EXPECT_EQ(g_signal_handlers_disconnect_matched(other, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                   nullptr, piece),
              0u)
        << "a handler on another object outlived the piece";
    ChangeBoth("three", 3);
}

TEST_F(WidgetPieceTest, GoesWithItsWidget)
{
    bool gone = false;
    CountingPiece* piece = new CountingPiece(widget, other, &gone);
    ChangeBoth("one", 1);
    ASSERT_EQ(piece->calls, 2);

    gtk_widget_destroy(widget);
    EXPECT_TRUE(gone);
    EXPECT_EQ(g_signal_handlers_disconnect_matched(other, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                   nullptr, piece),
              0u)
        << "the piece's handler on another object outlived it";
    gtk_adjustment_set_value(GTK_ADJUSTMENT(other), 5);
}

TEST_F(WidgetPieceTest, AnObjectThatGoesFirstIsLeftAlone)
{
    bool gone = false;
    CountingPiece* piece = new CountingPiece(widget, other, &gone);
    g_object_unref(other);
    // Cleared so that TearDown does not release it a second time.
    other = nullptr;
    gtk_widget_set_name(widget, "one");
    EXPECT_EQ(piece->calls, 1);
    piece->LetGo();
    EXPECT_TRUE(gone);
}

TEST_F(WidgetPieceTest, AnObjectDisposedOfFirstIsLeftAlone)
{
    bool gone = false;
    CountingPiece* piece = new CountingPiece(widget, other, &gone);
    // GDK disposes of a closed window's frame clock while others hold it.
    g_object_run_dispose(other);
    // Disposal has already removed the adjustment's handlers though its memory remains;
    // disconnecting one again by its id would make GLib warn, which TearDown catches.
    piece->LetGo();
    EXPECT_TRUE(gone);
}

TEST_F(WidgetPieceTest, TwoPiecesOnOneWidgetAreTwo)
{
    bool firstGone = false;
    bool secondGone = false;
    CountingPiece* first = new CountingPiece(widget, other, &firstGone);
    CountingPiece* second = new CountingPiece(widget, nullptr, &secondGone);
    first->LetGo();
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    ChangeBoth("one", 1);
    // One, not two: this piece listens to the widget alone, and the value change reaches nobody.
    EXPECT_EQ(second->calls, 1);

    second->LetGo();
    EXPECT_TRUE(secondGone);
}
