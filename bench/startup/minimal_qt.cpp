// The smallest Qt widgets program startup_x_bench compares the program with:
// one window titled "minimal" holding a label at its top, shown until it
// is killed; with --maximized the window fills the screen, as the program's
// main window does.
#include <QApplication>
#include <QLabel>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label("Kolvdesk start-up reference");
    label.setWindowTitle("minimal");
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);   // text in the top rows the bench reads
    label.resize(420, 260);
    if (argc > 1 && std::strcmp(argv[1], "--maximized") == 0) label.showMaximized();
    else label.show();
    return app.exec();
}
