/*
 * Quadrivo layouts (.Q8K) as Tiled maps: a Tiled extension (written for Tiled 1.8).
 *
 * Enable it by linking this file into Tiled's extensions folder, for example
 *   ln -s /usr/share/quadrivo/tiled/quadrivo-layout.js ~/.config/tiled/extensions/
 * Tiled then opens .Q8K files as maps, saves them back, and lists the format "q8k" for
 * `tiled --export-map`.
 *
 * A layout is 24 lines: the picture path of each of the 12 cells of a 4 by 3 grid (reading
 * order), then the 12 tile numbers. Reading makes a 4 by 3 map of 128 by 128 tiles with one tile
 * layer; each folder the cells name becomes an image-collection tileset of its numbered pictures
 * (N.bmp, N = 0..255) whose tile ids are those numbers. Writing turns the map's tile layer back
 * into the 24 lines, CR LF, as the editor writes them.
 *
 * What a map cannot show is kept in the map property "Quadrivo layout": the text as it was read
 * (lines after line 24, a short file, the final line end, the lines of a cell whose picture
 * could not be loaded) and the picture each cell was read with. A cell that still shows the
 * picture it was read with, under the same path, keeps its two lines as they were; any other
 * cell is written from its tile, with the editor's rule for lines a short text does not have.
 */
(function () {
    "use strict";

    const CELLS = 12;
    const COLUMNS = 4;
    const ROWS = 3;
    const CELL_SIZE = 128;
    const LINES = 2 * CELLS;
    // A layout is 24 short lines; the whole text is kept in a map property, which Tiled writes
    // into every map file, so a file far larger than any layout is refused.
    const FILE_LIMIT = 1024 * 1024;
    const KEPT = "Quadrivo layout";
    const EXTRA_FIRST_ID = 256;            // pictures without a tile number: ids no number uses

    // A refused map: the message says why, for the dialog and (through print) the command line.
    class Refusal extends Error {}

    // ---- bytes and text

    function utf8Encode(text) {
        const out = [];
        for (let i = 0; i < text.length; ++i) {
            let c = text.charCodeAt(i);
            if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
                const low = text.charCodeAt(i + 1);
                if (low >= 0xdc00 && low <= 0xdfff) {
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    ++i;
                }
            }
            if (c < 0x80) {
                out.push(c);
            } else if (c < 0x800) {
                out.push(0xc0 | (c >> 6), 0x80 | (c & 0x3f));
            } else if (c < 0x10000) {
                out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 0x3f), 0x80 | (c & 0x3f));
            } else {
                out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 0x3f), 0x80 | ((c >> 6) & 0x3f),
                         0x80 | (c & 0x3f));
            }
        }
        return out;
    }

    // The text of UTF-8 bytes, or null when they are not UTF-8 (Tiled names files by text, so
    // such a path cannot reach its file).
    function utf8Decode(bytes) {
        let out = "";
        let i = 0;
        while (i < bytes.length) {
            const b = bytes[i];
            let need = 0;
            let c = 0;
            let min = 0;
            if (b < 0x80) { out += String.fromCharCode(b); ++i; continue; }
            if (b >= 0xc2 && b <= 0xdf) { need = 1; c = b & 0x1f; min = 0x80; }
            else if (b >= 0xe0 && b <= 0xef) { need = 2; c = b & 0x0f; min = 0x800; }
            else if (b >= 0xf0 && b <= 0xf4) { need = 3; c = b & 0x07; min = 0x10000; }
            else return null;
            for (let j = 1; j <= need; ++j) {
                const n = bytes[i + j];
                if (n === undefined || (n & 0xc0) !== 0x80) return null;
                c = (c << 6) | (n & 0x3f);
            }
            if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return null;
            out += String.fromCodePoint(c);
            i += need + 1;
        }
        return out;
    }

    // Bytes as text that survives a map property: printable ASCII stays, every other byte (and
    // "%") becomes %XX.
    function escapeBytes(bytes) {
        const out = [];
        for (const b of bytes)
            out.push((b >= 0x20 && b < 0x7f && b !== 0x25)
                     ? String.fromCharCode(b) : "%" + (b < 16 ? "0" : "") + b.toString(16).toUpperCase());
        return out.join("");
    }

    function unescapeBytes(text) {
        const out = [];
        for (let i = 0; i < text.length; ++i) {
            const c = text.charCodeAt(i);
            if (c === 0x25) {
                const hex = text.substr(i + 1, 2);
                if (!/^[0-9A-Fa-f]{2}$/.test(hex))
                    throw new Refusal("the map property \"" + KEPT + "\" is damaged");
                out.push(parseInt(hex, 16));
                i += 2;
            } else if (c < 0x80) {
                out.push(c);
            } else {
                throw new Refusal("the map property \"" + KEPT + "\" is damaged");
            }
        }
        return out;
    }

    // The lines of a layout file as the editor reads them: CR LF, a lone LF and a lone CR each
    // end a line; a final line without a line end is a line; a line end after the last line adds
    // none. Lines are arrays of bytes.
    function parseLayout(bytes) {
        const lines = [];
        let start = 0;
        let i = 0;
        while (i < bytes.length) {
            const b = bytes[i];
            if (b === 13 || b === 10) {
                lines.push(Array.from(bytes.slice(start, i)));
                i += (b === 13 && i + 1 < bytes.length && bytes[i + 1] === 10) ? 2 : 1;
                start = i;
            } else {
                ++i;
            }
        }
        let endsWithLineEnd = bytes.length > 0;
        if (start < bytes.length) {
            lines.push(Array.from(bytes.slice(start)));
            endsWithLineEnd = false;
        }
        return { lines: lines, endsWithLineEnd: endsWithLineEnd };
    }

    // The editor's file form: every line end CR LF, the final one as the text has it.
    function layoutBytes(text) {
        const out = [];
        text.lines.forEach(function (line, i) {
            if (i > 0)
                out.push(13, 10);
            for (const b of line)
                out.push(b);
        });
        if (text.endsWithLineEnd)
            out.push(13, 10);
        return new Uint8Array(out);
    }

    // The editor's rule for replacing line i (from 1): a line the text does not have is left
    // alone, except the one right after the last line when the text ends with a line end.
    function setLine(text, i, bytes) {
        if (i >= 1 && i <= text.lines.length) {
            text.lines[i - 1] = bytes;
        } else if (text.endsWithLineEnd && i === text.lines.length + 1) {
            text.lines.push(bytes);
            text.endsWithLineEnd = false;
        }
    }

    function lineOf(text, i) {
        return i >= 1 && i <= text.lines.length ? text.lines[i - 1] : [];
    }

    function sameBytes(a, b) {
        if (a.length !== b.length)
            return false;
        for (let i = 0; i < a.length; ++i) {
            if (a[i] !== b[i])
                return false;
        }
        return true;
    }

    // ---- paths and pictures

    // The folder of an absolute path, without a trailing "/" except for the root.
    function folderOf(path) {
        return path.substring(0, Math.max(path.lastIndexOf("/"), 1));
    }

    function inFolder(folder, name) {
        return folder === "/" ? "/" + name : folder + "/" + name;
    }

    function fileNameOf(path) {
        return path.substring(path.lastIndexOf("/") + 1);
    }

    // The tile number a tile set's picture name gives ("34.bmp" gives 34), or -1.
    function pictureNumber(name) {
        const m = /^(0|[1-9][0-9]{0,2})\.bmp$/.exec(name);
        return m && Number(m[1]) <= 255 ? Number(m[1]) : -1;
    }

    // The tile number in any picture's file name ("34.png" gives 34), or -1.
    function numberInName(name) {
        const m = /^(0|[1-9][0-9]{0,2})\.[^.]*$/.exec(name);
        return m && Number(m[1]) <= 255 ? Number(m[1]) : -1;
    }

    // The names of the regular files of a folder, links left out: pipes, devices and sockets
    // are not listed (File.System is left out), but Tiled lists a link to one as a file.
    function regularFiles(folder) {
        const names = new Set();
        if (folder !== "" && File.exists(folder)) {
            for (const name of File.directoryEntries(folder, File.Files | File.Hidden | File.NoSymLinks))
                names.add(name);
        }
        return names;
    }

    // Lists each folder once, for the length of one read.
    function folderLister() {
        const listings = new Map();
        return function (folder) {
            if (!listings.has(folder))
                listings.set(folder, regularFiles(folder));
            return listings.get(folder);
        };
    }

    // Whether a path leads, through any links, to a regular file, which can be read without
    // blocking (a pipe would hold Tiled for ever, a device never end).
    function isRegularFile(path, filesIn) {
        const real = FileInfo.canonicalPath(path);
        return real !== "" && filesIn(folderOf(real)).has(fileNameOf(real));
    }

    // The names in a folder that lead to regular files, links to them included.
    function picturesIn(folder, filesIn) {
        const names = [];
        if (File.exists(folder)) {
            for (const name of File.directoryEntries(folder, File.Files | File.Hidden)) {
                if (isRegularFile(inFolder(folder, name), filesIn))
                    names.push(name);
            }
        }
        return names;
    }

    // An address line as a picture path. The editor opens a layout by its dialog, which makes
    // the layout's folder the current one, so a relative path is taken from there; a backslash
    // is a character of a file name, as for the editor.
    function picturePath(line, layoutFolder) {
        const text = utf8Decode(line);
        if (text === null || text === "" || text.indexOf("\0") >= 0)
            return null;
        return FileInfo.cleanPath(text.charAt(0) === "/" ? text : layoutFolder + "/" + text);
    }

    // ---- reading

    function readLayoutFile(fileName) {
        // The name comes as typed, relative to Tiled's current folder: made absolute, so that
        // the layout's relative picture paths start from its own folder. Links are not resolved,
        // as the editor's dialog does not resolve them.
        const path = FileInfo.cleanPath(FileInfo.isAbsolutePath(fileName)
                                        ? fileName : FileInfo.canonicalPath(".") + "/" + fileName);
        const cannot = "Cannot open file \"" + path + "\". ";
        if (!File.exists(path))
            throw new Error(cannot + "No such file or directory");
        if (!isRegularFile(path, folderLister()))
            throw new Error(cannot + "Not a regular file");
        const file = new BinaryFile(path, BinaryFile.ReadOnly);
        try {
            if (file.size > FILE_LIMIT)
                throw new Error(cannot + "File too large (Tiled opens layouts of at most 1 MiB)");
            return { path: path, bytes: new Uint8Array(file.readAll()) };
        } finally {
            file.close();
        }
    }

    // The image-collection tilesets of one folder: its numbered pictures as tiles with those
    // ids, then the other pictures the cells name, from id 256 on. Tiled draws a tile from the
    // bottom-left corner of its cell, the editor from the top-left; Tiled offsets whole tilesets,
    // so pictures of each height get a tileset of their own, moved up to the cell's top.
    // Records each picture's tile in `tiles` (path -> tile).
    function addFolderTilesets(map, folder, name, extraPaths, filesIn, tiles) {
        const byHeight = new Map();   // height -> (id -> path)
        const add = function (id, path) {
            const height = new Image(path).height || CELL_SIZE;
            if (!byHeight.has(height))
                byHeight.set(height, new Map());
            byHeight.get(height).set(id, path);
        };
        for (const file of picturesIn(folder, filesIn)) {
            const n = pictureNumber(file);
            if (n >= 0)
                add(n, inFolder(folder, file));
        }
        extraPaths.forEach(function (path, i) { add(EXTRA_FIRST_ID + i, path); });

        const heights = Array.from(byHeight.keys()).sort(function (a, b) {
            return (a !== CELL_SIZE) - (b !== CELL_SIZE) || a - b;
        });
        for (const height of heights) {
            const wanted = byHeight.get(height);
            const tileset = new Tileset(heights.length === 1
                                        ? name : name + " (" + height + " px high)");
            if (height !== CELL_SIZE)
                tileset.setTileOffset(Qt.point(0, height - CELL_SIZE));
            // Tile ids cannot be chosen: tiles are added up to the last id and the gaps removed.
            const last = Math.max.apply(null, Array.from(wanted.keys()));
            const gaps = [];
            for (let id = 0; id <= last; ++id) {
                const tile = tileset.addTile();
                if (wanted.has(id))
                    tile.imageFileName = wanted.get(id);
                else
                    gaps.push(tile);
            }
            if (gaps.length > 0)
                tileset.removeTiles(gaps);
            map.addTileset(tileset);
            for (const [id, path] of wanted)
                tiles.set(path, tileset.tile(id));
        }
    }

    function readMap(fileName) {
        const file = readLayoutFile(fileName);
        const layoutFolder = FileInfo.path(file.path);
        const text = parseLayout(file.bytes);

        const filesIn = folderLister();

        // What each cell shows: a picture that exists and that Tiled can load, or nothing.
        const cells = [];
        const folders = new Map();   // folder -> pictures without a tile number, in order
        for (let k = 1; k <= CELLS; ++k) {
            const path = picturePath(lineOf(text, k), layoutFolder);
            let problem = "";
            if (path === null)
                problem = "its line is not a picture path Tiled can use";
            else if (!isRegularFile(path, filesIn))
                problem = "\"" + path + "\" is missing or not a regular file";
            else if (new Image(path).width === 0)
                problem = "Tiled cannot load \"" + path + "\"";
            if (problem !== "") {
                tiled.warn(file.path + ": cell " + k + " stays empty: " + problem);
                cells.push("");
                continue;
            }
            cells.push(path);
            const folder = folderOf(path);
            if (!folders.has(folder))
                folders.set(folder, []);
            const extras = folders.get(folder);
            if (pictureNumber(fileNameOf(path)) < 0 && extras.indexOf(path) < 0)
                extras.push(path);
        }

        const map = new TileMap();
        map.setSize(COLUMNS, ROWS);
        map.setTileSize(CELL_SIZE, CELL_SIZE);
        map.orientation = TileMap.Orthogonal;
        map.layerDataFormat = TileMap.CSV;

        const tiles = new Map();   // picture path -> tile
        const names = new Set();
        for (const [folder, extras] of folders) {
            let name = FileInfo.fileName(folder) || folder;
            if (names.has(name))
                name = folder;   // two folders of one name: the full path tells them apart
            names.add(name);
            addFolderTilesets(map, folder, name, extras, filesIn, tiles);
        }

        const layer = new TileLayer("Layout");
        layer.width = COLUMNS;
        layer.height = ROWS;
        const edit = layer.edit();
        cells.forEach(function (path, i) {
            if (path !== "")
                edit.setTile(i % COLUMNS, Math.floor(i / COLUMNS), tiles.get(path));
        });
        edit.apply();
        map.addLayer(layer);

        map.setProperty(KEPT, JSON.stringify({ text: escapeBytes(file.bytes), cells: cells }));
        return map;
    }

    // ---- writing

    function tileLayersOf(layers, out) {
        for (const layer of layers) {
            if (layer.isTileLayer)
                out.push(layer);
            else if (layer.isGroupLayer)
                tileLayersOf(layer.layers, out);
        }
        return out;
    }

    // The text and cells kept by readMap(), or null for a map that was never a layout.
    function keptLayout(map) {
        const value = map.property(KEPT);
        if (value === undefined || value === null || value === "")
            return null;
        let kept;
        try {
            kept = JSON.parse(value);
        } catch (e) {
            throw new Refusal("the map property \"" + KEPT + "\" is damaged");
        }
        if (typeof kept !== "object" || kept === null || typeof kept.text !== "string" ||
            !Array.isArray(kept.cells) || kept.cells.length !== CELLS ||
            !kept.cells.every(function (c) { return typeof c === "string"; }))
            throw new Refusal("the map property \"" + KEPT + "\" is damaged");
        return { text: parseLayout(unescapeBytes(kept.text)), cells: kept.cells };
    }

    function cellName(k) {
        return "cell " + k + " (row " + (Math.floor((k - 1) / COLUMNS) + 1) + ", column " +
               ((k - 1) % COLUMNS + 1) + ")";
    }

    function layoutOf(map) {
        if (map.orientation !== TileMap.Orthogonal)
            throw new Refusal("the map is not orthogonal; a layout is a grid of square cells");
        if (map.infinite)
            throw new Refusal("the map is infinite; a layout is 4 by 3 tiles");
        if (map.width !== COLUMNS || map.height !== ROWS)
            throw new Refusal("the map is " + map.width + " by " + map.height +
                              " tiles; a layout is 4 by 3");
        if (map.tileWidth !== CELL_SIZE || map.tileHeight !== CELL_SIZE)
            throw new Refusal("the map's tiles are " + map.tileWidth + " by " + map.tileHeight +
                              " pixels; a layout's are 128 by 128");
        const layers = tileLayersOf(map.layers, []);
        if (layers.length !== 1)
            throw new Refusal("the map has " + layers.length +
                              " tile layers; a layout has exactly one");
        const layer = layers[0];

        const kept = keptLayout(map);
        const text = kept ? kept.text : { lines: [], endsWithLineEnd: true };
        if (!kept) {
            for (let i = 0; i < LINES; ++i)
                text.lines.push([]);
        }

        for (let k = 1; k <= CELLS; ++k) {
            const x = (k - 1) % COLUMNS;
            const y = Math.floor((k - 1) / COLUMNS);
            const readWith = kept ? kept.cells[k - 1] : null;
            const tile = layer.tileAt(x, y);
            if (!tile) {
                if (readWith === "")
                    continue;   // its picture could not be loaded: its lines stay
                throw new Refusal(cellName(k) + " is empty; every cell of a layout shows a tile");
            }
            const cell = layer.cellAt(x, y);
            if (cell.flippedHorizontally || cell.flippedVertically || cell.flippedAntiDiagonally)
                throw new Refusal(cellName(k) + " is flipped or rotated, which a layout cannot show");
            if (!tile.tileset.collection)
                throw new Refusal(cellName(k) + " takes its tile from \"" + tile.tileset.name +
                                  "\", a tileset cut from one image; a layout names one picture " +
                                  "file per cell, so only image-collection tilesets can be written");
            if (!tile.imageFileName)
                throw new Refusal(cellName(k) + " shows a tile without a picture file");
            const path = FileInfo.cleanPath(tile.imageFileName);
            const address = utf8Encode(path);
            if (path === readWith && sameBytes(lineOf(text, k), address))
                continue;   // the picture it was read with, under the same path

            let number = numberInName(fileNameOf(path));
            let numberBytes;
            if (number >= 0) {
                numberBytes = utf8Encode(String(number));
            } else if (path === readWith) {
                numberBytes = lineOf(text, CELLS + k);   // the number the layout gave it
            } else if (tile.id <= 255) {
                numberBytes = utf8Encode(String(tile.id));
            } else {
                throw new Refusal(cellName(k) + " shows \"" + fileNameOf(path) + "\", tile " +
                                  tile.id + " of \"" + tile.tileset.name + "\"; neither its " +
                                  "file name nor its id is a tile number (0 to 255)");
            }
            setLine(text, k, address);
            setLine(text, CELLS + k, numberBytes);
        }
        return layoutBytes(text);
    }

    function writeMap(map, fileName) {
        let bytes;
        try {
            bytes = layoutOf(map);
        } catch (e) {
            if (!(e instanceof Refusal))
                throw e;
            // Tiled's command line shows a returned message only as a failed export.
            const message = "Cannot write \"" + fileName + "\" as a Quadrivo layout: " + e.message;
            print(message);
            return message;
        }
        const file = new BinaryFile(fileName, BinaryFile.WriteOnly);
        file.write(bytes.buffer);
        file.commit();   // the whole file, then put in place
        return undefined;
    }

    tiled.registerMapFormat("q8k", {
        name: "Quadrivo layout",
        extension: "Q8K",
        read: readMap,
        write: writeMap,
    });
})();
