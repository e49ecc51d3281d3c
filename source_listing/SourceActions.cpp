#include "ui/VantrelFrame.h"
#include "ProgramSource.inc"
#include "desktop/Desktop.h"

void VantrelFrame::OnCopyClicked(wxCommandEvent& WXUNUSED(event))
{
    // UTF-8 bytes → wxString, afresh on every click; no converted copy is
    // kept from one use to the next.
    wxString wxSrc = wxString::FromUTF8(kProgramSource.c_str(), wxString::npos);

    if (!wxTheClipboard->Open())
    {
        wxMessageBox("Could not open the clipboard.", "Error",
                     wxOK | wxICON_ERROR, nullptr, wxDefaultCoord, wxDefaultCoord);
        return;
    }
    // On GTK this goes through GTK's own clipboard, and the toolkit's Open
    // and Close around it only mark its clipboard busy, so one held open
    // still refuses the copy.
    bool ok = PutTextOnClipboard(wxSrc);
    wxTheClipboard->Close();

    if (!ok)
        wxMessageBox("Failed to set clipboard data.", "Error",
                     wxOK | wxICON_ERROR, nullptr, wxDefaultCoord, wxDefaultCoord);
    else
        wxMessageBox("Source code copied to clipboard.", "Info",
                     wxOK | wxICON_INFORMATION, nullptr, wxDefaultCoord,
                     wxDefaultCoord);
}

void VantrelFrame::OnShowClicked(wxCommandEvent& WXUNUSED(event))
{
    wxString wxSrc = wxString::FromUTF8(kProgramSource.c_str(), wxString::npos);

    wxDialog dlg(this, wxID_ANY, "Source code of Drenlow", wxDefaultPosition,
                 wxSize(720, 480), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    wxTextCtrl* txt = new wxTextCtrl(
        &dlg, wxID_ANY, wxSrc, wxDefaultPosition, wxDefaultSize,
        wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL | wxVSCROLL);
    NameTextForScreenReaders(txt, "Source code");
    // Code reads in the desktop's monospace font, at its usual size, so
    // that columns and the framed header line up. The toolkit re-enters the
    // text to change its font, which leaves the caret and the view at the
    // end; both go back to the start.
    MakeFontFromDefault(txt, [](wxFont codeFont) {
        codeFont.SetFamily(wxFONTFAMILY_TELETYPE);
        return codeFont;
    });
    txt->SetInsertionPoint(0);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(txt, 1, wxEXPAND | wxALL, 5);
    dlg.SetSizerAndFit(sizer);
    // The fit leaves the text control's small best size as the minimum; the
    // dialog itself still opens at its 720 × 480.
    dlg.SetSize(wxSize(720, 480));
    FitToDesktop(&dlg);

    // With no Cancel button the toolkit maps Escape to nothing; close on it
    // as any desktop dialog does.
    dlg.Bind(wxEVT_CHAR_HOOK, [&dlg](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_ESCAPE)
            dlg.EndModal(wxID_CANCEL);
        else
            key.Skip();
    });

    dlg.ShowModal();
}
