#pragma once

// The layouts of one export and the files they go to, read once before anything is written.

#include <QHash>
#include <QString>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/layouttext.h"

namespace quadrivo::q8k {

// Each layout file is read here, once, as it is added; its text is kept for the export (up to
// kKeptTextBytes of texts in all; past that a text is read again when it is drawn). The layouts
// are then grouped into chains that can be exported at the same time as one another: the
// layouts of one chain go to one target (the same absolute name) and run one after the other,
// so that "written by an earlier layout" is decided as in a run one by one. When one layout
// could see what another writes (its file or one of its pictures is another layout's target,
// or two different names of targets are one file), there is one chain of every layout in their
// order, each layout read again when it is drawn: the run is then exactly a run one by one.
class ExportPlan
{
public:
    static constexpr qsizetype kKeptTextBytes = qsizetype(64) * 1024 * 1024;

    struct Item
    {
        QString layout;
        QString target;
        QString key;                       // the target's absolute name
        std::optional<LayoutText> text;    // as read when added, until it is taken
        QString readError;                 // when it could not be read
    };

    std::vector<Item> items;                   // in the order of the command line
    std::vector<std::vector<int>> chains;      // numbers of items, each chain in order
    bool needsPictureCode = false;             // a layout read names an icon or a metafile

    void add(const QString &layout, const QString &target);
    void groupIntoChains();
    // Item i's text, read before or read now; a layout that cannot be read raises its message.
    LayoutText takeText(int i);

private:
    size_t fileIdentity(const QString &path);
    size_t pictureIdentity(const QByteArray &address);

    qsizetype mKeptBytes = 0;
    bool mOneByOne = false;
    std::unordered_set<size_t> mReadFiles;                // fileIdentity() of what is read
    std::unordered_map<size_t, QString> mTargetFiles;     // fileIdentity() of a target: its key
    QHash<QByteArray, size_t> mPictureIdentities;         // by address line, for the many repeats
    QHash<QString, QString> mResolvedFolders;             // absolute folder: as the system resolves it
};

} // namespace quadrivo::q8k
