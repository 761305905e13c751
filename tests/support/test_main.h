// The one main() of every test executable:
//
//   NUMAPP_TEST_MAIN(CWinApp, GameWindowTest)
//   NUMAPP_TEST_MAIN(QCoreApplication, RecordStoreTest)
//   NUMAPP_TEST_MAIN(CWinApp, CopiesTest, "Xvfb", "xdotool")
//
// makes the application object the test needs, runs the test object, and
// fails, naming it, when a program the test drives is not installed: a
// test that cannot run is a failure, never a skip. Run by hand, a test sees
// what CTest gives it: the offscreen platform and the C locale with UTF-8,
// unless the caller set them.
#pragma once

#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

template <class Application, class Test>
int RunTestObject(int argc, char** argv, std::initializer_list<const char*> neededPrograms)
{
    for (const char* program : neededPrograms) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            std::printf("FAIL: %s is not installed (./numapp.sh test installs it)\n", program);
            return EXIT_FAILURE;
        }
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("LC_ALL", "C.UTF-8", 0);
    Application application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

#define NUMAPP_TEST_MAIN(Application, Test, ...)                           \
    int main(int argc, char** argv)                                        \
    {                                                                      \
        return RunTestObject<Application, Test>(argc, argv, {__VA_ARGS__}); \
    }
