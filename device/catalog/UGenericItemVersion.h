#pragma once
#include "device/install/UUninstall.h"
#include "foundation/UXMLHelper.h"
#include "platform/DateTime.h"

#include <QString>
#include <memory>
#include <mutex>

// The version record of a catalogue item: what its version element says. Owned by its item.
class TGenericItemVersion {
public:
    TGenericItemVersion();
    TGenericItemVersion(const TGenericItemVersion&) = delete;
    TGenericItemVersion& operator=(const TGenericItemVersion&) = delete;
    // A deep copy; the uninstall rules are copied too.
    [[nodiscard]] std::unique_ptr<TGenericItemVersion> Clone() const;
    // Node is a "GenericItemVersion" element; false for a null node.
    bool LoadFromXML(const TXMLNode& Node);

    // What a version element says, read from the element alone: a catalogue reads its items' elements
    // ahead, on several threads, and each record built later takes what was read.
    struct TRead {
        pugi::xml_node Element;
        QString Name;
        QString DisplayVersion;
        // The address as written: a record decrypts it when it takes it, and reports, naming its
        // item, one that is neither plain nor valid.
        QString DownloadText;
        pugi::xml_node Identifier;
        // 0 when missing or not a time stamp.
        TDateTime TimeStamp = 0;
        qint64 Size = 0;
        pugi::xml_node Uninstall;
        bool HasShopUrl = false;
        QString ShopUrl;
    };
    // Element is a "GenericItemVersion" element.
    [[nodiscard]] static TRead Read(pugi::xml_node Element);
    // What LoadFromXML(Node) does, with what was read from Node's element.
    void Take(const TXMLNode& Node, const TRead& Read);

    [[nodiscard]] TXMLNode XmlNode() const { return FXmlNode; }
    // The name in that language (two letters, any case), else the generic name.
    [[nodiscard]] QString GetDisplayName(const QString& ISO2Code) const;
    // The description in that language; empty when there is none.
    [[nodiscard]] QString GetDescription(const QString& ISO2Code) const;

    [[nodiscard]] QString Name() const { return FName; }
    [[nodiscard]] QString DisplayVersion() const { return FDisplayVersion; }
    [[nodiscard]] TDateTime TimeStamp() const { return FTimeStamp; }
    [[nodiscard]] QString DownloadURL() const { return FDownloadURL; }
    // Bytes; 0 = unknown.
    [[nodiscard]] qint64 Size() const { return FSize; }
    // The rules, read from their element the first time they are asked for.
    [[nodiscard]] TUninstall* Uninstall() const;
    [[nodiscard]] QString ShopUrl() const { return FShopUrl; }
    [[nodiscard]] bool IsDeletable() const { return Uninstall()->HasEntries(); }

    void SetName(const QString& Name) { FName = Name; }
    void SetDisplayVersion(const QString& DisplayVersion) { FDisplayVersion = DisplayVersion; }
    void SetTimeStamp(TDateTime TimeStamp) { FTimeStamp = TimeStamp; }
    void SetDownloadURL(const QString& URL) { FDownloadURL = URL; }
    void SetSize(qint64 Size) { FSize = Size; }
    void SetShopUrl(const QString& ShopUrl) { FShopUrl = ShopUrl; }
    // Replaces the rule set; nullptr stands for an empty one.
    void SetUninstall(std::unique_ptr<TUninstall> Uninstall);
    // Replaces the rule set with the one an "Uninstall" element describes, read when first asked
    // for; the element's document must stay alive as long as the record (its item keeps it).
    void SetUninstallElement(pugi::xml_node Element);

private:
    QString FDisplayVersion;
    TDateTime FTimeStamp = 0;
    QString FDownloadURL;
    qint64 FSize = 0;
    // Most items' rules are never asked for (only removing an item needs them), so they are made
    // and read from their element on first use, once, under the lock: items are shared between
    // threads. A catalogue makes one record per item, and an empty rule set is several times the
    // size of the pointer.
    mutable std::mutex FRulesLock;
    mutable pugi::xml_node FRulesElement;
    mutable std::unique_ptr<TUninstall> FUninstall;
    QString FName;
    TXMLNode FXmlNode;
    QString FShopUrl;
};
