#include "desktop/WidgetStateOtherPiece.h"

#include "desktop/WidgetState.h"

namespace
{
struct State
{
    long tag;
};
} // namespace

void KeepOtherPieceState(GtkWidget* widget, int tag)
{
    KeepWithWidget(widget, new State{tag});
}

int OtherPieceStateTag(GtkWidget* widget)
{
    const State* state = StateKeptWithWidget<State>(widget);
    return state == nullptr ? -1 : static_cast<int>(state->tag);
}
