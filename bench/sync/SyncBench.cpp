// The cost of one full update of the main window, next to a baseline made of
// the toolkit calls that such an update cannot do without. Runs the real
// toolkit on a shown window, so it needs a display (tests/support/with-xvfb.sh).
//
// The updates are driven with the toolkit's own events raised on the
// controls, as GTK raises them after a key or a click: real X input is too
// slow and too noisy to time.

#include "model/MaskRules.h"
#include "support/WindowProbe.h"
#include "ui/VantrelFrame.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstdio>

namespace
{

class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

wxString HexText(uint64_t value)
{
    return model::HexForm(value);
}

wxString BinText(uint64_t value)
{
    return model::BinForm(value);
}

// The main window's controls, found by the tests' own lookup.
struct Controls
{
    wxTextCtrl* hex = nullptr;
    wxTextCtrl* bin = nullptr;
    wxTextCtrl* map1 = nullptr;
    wxCheckBox* enable1 = nullptr;
    wxCheckBox* enable2 = nullptr;
    wxButton* invert = nullptr;
    wxCheckBox* cores[64] = {};

    explicit Controls(wxWindow* top)
    {
        const probe::WindowProbe window(top);
        hex = window.HexField();
        bin = window.BinField();
        map1 = window.MapField(1);
        enable1 = window.EnableBox(1);
        enable2 = window.EnableBox(2);
        invert = window.Button("Invert Mask");
        for (int i = 0; i < 64; ++i)
            cores[i] = window.CoreBox(i);
    }

    bool Complete() const
    {
        for (wxCheckBox* box : cores)
        {
            if (!box)
                return false;
        }
        return hex && bin && map1 && enable1 && enable2 && invert;
    }
};

// The calls an update has to make on the boxes: their enabled and checked
// states.
void ShowBoxes(Controls& c, uint64_t mask, uint64_t avail)
{
    for (int i = 0; i < 64; ++i)
    {
        const bool present = (avail >> i) & 1;
        c.cores[i]->Enable(present);
        c.cores[i]->SetValue(present && ((mask >> i) & 1));
    }
}

wxFrame* g_frame = nullptr;
Controls* g_controls = nullptr;

// The events as the toolkit builds them after a key or a click. The
// baselines build them too, but do not send them.
wxCommandEvent TextEvent(wxTextCtrl* field)
{
    wxCommandEvent event(wxEVT_TEXT, field->GetId());
    event.SetEventObject(field);
    event.SetString(field->GetValue());
    return event;
}

wxCommandEvent CheckBoxEvent(wxCheckBox* box)
{
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(box->GetValue() ? 1 : 0);
    return event;
}

wxCommandEvent ButtonEvent(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    return event;
}

void RaiseText(wxTextCtrl* field)
{
    wxCommandEvent event = TextEvent(field);
    field->HandleWindowEvent(event);
}

void RaiseCheckBox(wxCheckBox* box)
{
    wxCommandEvent event = CheckBoxEvent(box);
    box->HandleWindowEvent(event);
}

void RaiseButton(wxButton* button)
{
    wxCommandEvent event = ButtonEvent(button);
    button->HandleWindowEvent(event);
}

// Back to the state the window opens with, through its own handlers.
void ResetWindow()
{
    Controls& c = *g_controls;
    if (!c.enable1->GetValue())
    {
        c.enable1->SetValue(true);
        RaiseCheckBox(c.enable1);
    }
    if (!c.enable2->GetValue())
    {
        c.enable2->SetValue(true);
        RaiseCheckBox(c.enable2);
    }
    c.map1->SetValue(HexText(~uint64_t(0)));
    c.hex->SetValue(HexText(~uint64_t(0)));
    probe::Settle();
}

// The baselines work on the window's own controls, so that they pay for the
// same widgets in the same places; the text fields are written with
// ChangeValue, which does what SetValue does but raises no event that would
// reach the window's handlers. The window is put back in step afterwards.
class Baseline
{
public:
    Baseline() : c(*g_controls) { ResetWindow(); }
    ~Baseline() { ResetWindow(); }
    Controls& c;
};

// Each timed step is a function of its own, so that an instruction count
// (valgrind --tool=callgrind --toggle-collect='*Step*') can be taken per step
// as well; on a loaded machine the times are noisy.
#define STEP __attribute__((noinline))

// A keystroke in the hex field: the text changes, then the field raises its
// text event. The update rewrites the binary field and the boxes.
const char* const kHexTexts[2] = {"ff", "ff00"};
const uint64_t kHexValues[2] = {0xFF, 0xFF00};

STEP void StepHexKeystroke(int k)
{
    g_controls->hex->ChangeValue(kHexTexts[k]);
    RaiseText(g_controls->hex);
}

STEP void StepHexKeystrokeBaseline(Controls& c, int k, const wxString* bins)
{
    c.hex->ChangeValue(kHexTexts[k]);
    benchmark::DoNotOptimize(TextEvent(c.hex));
    c.bin->ChangeValue(bins[k]);
    ShowBoxes(c, kHexValues[k], ~uint64_t(0));
}

void BM_HexKeystroke(benchmark::State& state)
{
    ResetWindow();
    int k = 0;
    for (auto _ : state)
    {
        StepHexKeystroke(k);
        k ^= 1;
    }
}

void BM_HexKeystrokeBaseline(benchmark::State& state)
{
    Baseline b;
    const wxString bins[2] = {BinText(kHexValues[0]), BinText(kHexValues[1])};
    int k = 0;
    for (auto _ : state)
    {
        StepHexKeystrokeBaseline(b.c, k, bins);
        k ^= 1;
    }
}

// A toggle of core box C05: its value flips, then it raises its event. The
// update rewrites both text fields; the boxes already show the new mask.
const uint64_t kToggleMasks[2] = {~(uint64_t(1) << 5), ~uint64_t(0)};

STEP void StepCoreBoxToggle()
{
    wxCheckBox* box = g_controls->cores[5];
    box->SetValue(!box->GetValue());
    RaiseCheckBox(box);
}

STEP void StepCoreBoxToggleBaseline(Controls& c, int k, const wxString* hexes,
                                    const wxString* bins)
{
    c.cores[5]->SetValue(!c.cores[5]->GetValue());
    benchmark::DoNotOptimize(CheckBoxEvent(c.cores[5]));
    c.hex->ChangeValue(hexes[k]);
    c.bin->ChangeValue(bins[k]);
    ShowBoxes(c, kToggleMasks[k], ~uint64_t(0));
}

void BM_CoreBoxToggle(benchmark::State& state)
{
    ResetWindow();
    for (auto _ : state)
        StepCoreBoxToggle();
}

void BM_CoreBoxToggleBaseline(benchmark::State& state)
{
    Baseline b;
    const wxString hexes[2] = {HexText(kToggleMasks[0]), HexText(kToggleMasks[1])};
    const wxString bins[2] = {BinText(kToggleMasks[0]), BinText(kToggleMasks[1])};
    int k = 0;
    for (auto _ : state)
    {
        StepCoreBoxToggleBaseline(b.c, k, hexes, bins);
        k ^= 1;
    }
}

// The invert button: every box and both text fields change.
const uint64_t kInvertMasks[2] = {0, ~uint64_t(0)};

STEP void StepInvertButton()
{
    RaiseButton(g_controls->invert);
}

STEP void StepInvertButtonBaseline(Controls& c, int k, const wxString* hexes,
                                   const wxString* bins)
{
    benchmark::DoNotOptimize(ButtonEvent(c.invert));
    c.hex->ChangeValue(hexes[k]);
    c.bin->ChangeValue(bins[k]);
    ShowBoxes(c, kInvertMasks[k], ~uint64_t(0));
}

void BM_InvertButton(benchmark::State& state)
{
    ResetWindow();
    for (auto _ : state)
        StepInvertButton();
}

void BM_InvertButtonBaseline(benchmark::State& state)
{
    Baseline b;
    const wxString hexes[2] = {HexText(kInvertMasks[0]), HexText(kInvertMasks[1])};
    const wxString bins[2] = {BinText(kInvertMasks[0]), BinText(kInvertMasks[1])};
    int k = 0;
    for (auto _ : state)
    {
        StepInvertButtonBaseline(b.c, k, hexes, bins);
        k ^= 1;
    }
}

// A keystroke in map 1 that takes the upper 32 cores away and the next one
// that gives them back: 32 boxes change their enabled state each time. The
// mask keeps only the lower half after the first narrowing, so the text
// fields are rewritten with the same text.
const char* const kMapTexts[2] = {"FFFFFFFF", "FFFFFFFFFFFFFFFF"};
const uint64_t kMapValues[2] = {0xFFFFFFFF, ~uint64_t(0)};
const uint64_t kMapMask = 0xFFFFFFFF;

STEP void StepMapEdit(int k)
{
    g_controls->map1->ChangeValue(kMapTexts[k]);
    RaiseText(g_controls->map1);
}

STEP void StepMapEditBaseline(Controls& c, int k, const wxString& hex, const wxString& bin)
{
    c.map1->ChangeValue(kMapTexts[k]);
    benchmark::DoNotOptimize(TextEvent(c.map1));
    c.hex->ChangeValue(hex);
    c.bin->ChangeValue(bin);
    ShowBoxes(c, kMapMask, kMapValues[k]);
}

void BM_MapEdit(benchmark::State& state)
{
    ResetWindow();
    int k = 0;
    for (auto _ : state)
    {
        StepMapEdit(k);
        k ^= 1;
    }
}

void BM_MapEditBaseline(benchmark::State& state)
{
    Baseline b;
    const wxString hex = HexText(kMapMask);
    const wxString bin = BinText(kMapMask);
    int k = 0;
    for (auto _ : state)
    {
        StepMapEditBaseline(b.c, k, hex, bin);
        k ^= 1;
    }
}

} // namespace

BENCHMARK(BM_HexKeystroke);
BENCHMARK(BM_HexKeystrokeBaseline);
BENCHMARK(BM_CoreBoxToggle);
BENCHMARK(BM_CoreBoxToggleBaseline);
BENCHMARK(BM_InvertButton);
BENCHMARK(BM_InvertButtonBaseline);
BENCHMARK(BM_MapEdit);
BENCHMARK(BM_MapEditBaseline);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    wxApp::SetInstance(new BenchApp);
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
    {
        std::fprintf(stderr, "could not initialise wxWidgets (is DISPLAY set?)\n");
        return 2;
    }

    g_frame = new VantrelFrame("bench");
    g_frame->Show(true);
    if (!probe::WaitUntilViewable(g_frame))
    {
        std::fprintf(stderr, "the main window was not mapped\n");
        return 3;
    }
    Controls controls(g_frame);
    if (!controls.Complete())
    {
        std::fprintf(stderr, "the main window's controls were not all found\n");
        return 3;
    }
    g_controls = &controls;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    g_controls = nullptr;
    g_frame->Destroy();
    wxTheApp->ProcessIdle();
    return 0;
}
