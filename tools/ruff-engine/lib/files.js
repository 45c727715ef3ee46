'use strict';
// File discovery the way `ruff check` does it when run without paths: every
// *.py and *.pyi file below the working directory, skipping excluded names
// and paths and, inside a git work tree, whatever git ignores.

const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

// ruff's built-in `exclude` list. `exclude` replaces it, `extend-exclude` adds to it.
const DEFAULT_EXCLUDES = [
  '.bzr', '.direnv', '.eggs', '.git', '.git-rewrite', '.hg', '.ipynb_checkpoints',
  '.mypy_cache', '.nox', '.pants.d', '.pyenv', '.pytest_cache', '.pytype',
  '.ruff_cache', '.svn', '.tox', '.venv', '.vscode', '__pypackages__', '_build',
  'buck-out', 'dist', 'node_modules', 'site-packages', 'venv',
];

const PYTHON_EXTENSIONS = new Set(['.py', '.pyi']);

// Translates a glob into an anchored regular expression with the semantics of
// Rust's globset as ruff builds it: `*` and `?` also match `/`, `**` spans
// directories, `[...]`/`[!...]` are classes, `{a,b}` alternatives, `\` escapes.
function globToRegExp(glob) {
  let re = '';
  let depth = 0; // inside {...}
  for (let i = 0; i < glob.length; i++) {
    const c = glob[i];
    if (c === '*') {
      if (glob[i + 1] === '*') {
        const atStart = i === 0 || glob[i - 1] === '/';
        i++;
        if (atStart && glob[i + 1] === '/') {
          re += '(?:.*/)?';
          i++;
        } else {
          re += '.*';
        }
      } else {
        re += '.*';
      }
    } else if (c === '?') {
      re += '.';
    } else if (c === '[') {
      const close = glob.indexOf(']', i + 2);
      if (close === -1) {
        re += '\\[';
      } else {
        let body = glob.slice(i + 1, close);
        if (body[0] === '!') body = '^' + body.slice(1);
        re += '[' + body.replace(/\\/g, '\\\\') + ']';
        i = close;
      }
    } else if (c === '{') {
      depth++;
      re += '(?:';
    } else if (c === '}' && depth > 0) {
      depth--;
      re += ')';
    } else if (c === ',' && depth > 0) {
      re += '|';
    } else if (c === '\\' && i + 1 < glob.length) {
      i++;
      re += glob[i].replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
    } else {
      re += c.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
    }
  }
  return new RegExp('^' + re + '$');
}

// A pattern as ruff keeps it: matched as written and as an absolute path
// below `root`, each against both the entry's absolute path and its basename.
function compilePattern(pattern, root) {
  const absolute = path.resolve(root, pattern);
  return [globToRegExp(pattern), globToRegExp(absolute)];
}

function makeMatcher(patterns, root) {
  const regexps = patterns.flatMap((p) => compilePattern(p, root));
  return (absPath) => {
    const base = path.basename(absPath);
    return regexps.some((re) => re.test(absPath) || re.test(base));
  };
}

// Asks git which of `files` its ignore rules exclude (.gitignore files at any
// level, .git/info/exclude, the global excludes file). Outside a git work tree
// nothing is ignored, as with ruff.
function gitIgnored(root, files) {
  if (files.length === 0) return new Set();
  const probe = spawnSync('git', ['rev-parse', '--is-inside-work-tree'], { cwd: root, encoding: 'utf8' });
  if (probe.status !== 0 || probe.stdout.trim() !== 'true') return new Set();
  const res = spawnSync('git', ['check-ignore', '--no-index', '--stdin', '-z'], {
    cwd: root,
    input: files.join('\0') + '\0',
    encoding: 'utf8',
    maxBuffer: 1 << 28,
  });
  // 0: some ignored, 1: none ignored; anything else is a real failure.
  if (res.status !== 0 && res.status !== 1) {
    throw new Error(`git check-ignore failed: ${(res.stderr || '').trim()}`);
  }
  return new Set(res.stdout.split('\0').filter(Boolean).map((f) => path.resolve(root, f)));
}

// Returns the absolute paths of the Python files to check, sorted.
// `isExcluded(absPath)` prunes directories and drops files.
function discoverPythonFiles(root, isExcluded, { respectGitignore = true } = {}) {
  const found = [];
  const walk = (dir) => {
    const entries = fs.readdirSync(dir, { withFileTypes: true });
    for (const entry of entries) {
      const full = path.join(dir, entry.name);
      if (isExcluded(full)) continue;
      if (entry.isDirectory()) {
        walk(full);
      } else if (PYTHON_EXTENSIONS.has(path.extname(entry.name)) && (entry.isFile() || isLinkToFile(entry, full))) {
        found.push(full);
      }
    }
  };
  walk(root);
  const ignored = respectGitignore ? gitIgnored(root, found) : new Set();
  return found.filter((f) => !ignored.has(f)).sort();
}

// A symbolic link to a Python file counts as that file; links to directories
// are not followed.
function isLinkToFile(entry, full) {
  if (!entry.isSymbolicLink()) return false;
  try {
    return fs.statSync(full).isFile();
  } catch {
    return false;
  }
}

module.exports = { DEFAULT_EXCLUDES, globToRegExp, makeMatcher, discoverPythonFiles };
