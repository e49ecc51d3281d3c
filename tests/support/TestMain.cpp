#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstring>

namespace
{

// A wx assertion would otherwise show a modal box and hang the run.
void FailOnAssert(const wxString& file, int line, const wxString& func,
                  const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": "
        << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

} // namespace

// One main for every test program: GUI tests get a real wxApp with GTK
// initialised on the display; console tests start only the base library.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#ifdef DRENLOW_GUI_TEST
    wxApp::SetInstance(new TestApp);
#endif
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk())
    {
        std::fprintf(stderr, "could not initialise wxWidgets (is DISPLAY set?)\n");
        return 2;
    }
    wxSetAssertHandler(FailOnAssert);
    return RUN_ALL_TESTS();
}
