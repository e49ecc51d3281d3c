// What a desktop piece keeps on a widget is its own: another piece's state
// of the same name, in another file, is another state; a second keep of one
// kind lets go of the first one's handlers before the first goes; and the
// widget's end frees whatever is still kept on it.
#include <gtest/gtest.h>

#include "desktop/WidgetState.h"
#include "desktop/WidgetStateOtherPiece.h"

namespace
{
struct State
{
    int tag;
    bool* freed;
    ~State() { *freed = true; }
};

int g_calls = 0;

void CountCall(GObject*, GParamSpec*, gpointer)
{
    ++g_calls;
}

GtkWidget* NewWidget()
{
    return GTK_WIDGET(g_object_ref_sink(gtk_label_new("")));
}
} // namespace

TEST(WidgetState, SameNamedStatesOfTwoPiecesAreKeptApart)
{
    GtkWidget* widget = NewWidget();
    bool freed = false;
    KeepWithWidget(widget, new State{1, &freed});
    KeepOtherPieceState(widget, 2);
    ASSERT_NE(StateKeptWithWidget<State>(widget), nullptr);
    EXPECT_EQ(StateKeptWithWidget<State>(widget)->tag, 1);
    EXPECT_EQ(OtherPieceStateTag(widget), 2);

    LetGoOfWidget(widget, StateKeptWithWidget<State>(widget));
    EXPECT_TRUE(freed);
    EXPECT_EQ(StateKeptWithWidget<State>(widget), nullptr);
    EXPECT_EQ(OtherPieceStateTag(widget), 2);
    g_object_unref(widget);
}

TEST(WidgetState, ASecondKeepLetsGoOfTheFirstsHandlers)
{
    GtkWidget* widget = NewWidget();
    bool firstFreed = false;
    bool secondFreed = false;
    State* first = KeepWithWidget(widget, new State{1, &firstFreed});
    g_signal_connect(widget, "notify::name", G_CALLBACK(CountCall), first);
    gtk_widget_set_name(widget, "one");
    ASSERT_EQ(g_calls, 1);

    KeepWithWidget(widget, new State{2, &secondFreed});
    EXPECT_TRUE(firstFreed);
    EXPECT_FALSE(secondFreed);
    gtk_widget_set_name(widget, "two");
    EXPECT_EQ(g_calls, 1) << "a handler of the freed state still ran";
    EXPECT_EQ(StateKeptWithWidget<State>(widget)->tag, 2);

    g_object_unref(widget);
    EXPECT_TRUE(secondFreed);
}
