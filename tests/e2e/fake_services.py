"""Local stand-ins for the outside services: map server, geocoder, release host and business websites.

Each FakeServer listens on 127.0.0.1 on a free port in a thread of its own, answers from a table of
routes and records every request, so a test can check what the program sent."""
import json
import sys
import threading
import urllib.parse
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from welm_driver import free_port


@dataclass
class Reply:
    status: int = 200
    body: bytes | str = b""
    content_type: str = "text/html; charset=utf-8"
    headers: dict = field(default_factory=dict)


@dataclass
class Request:
    method: str
    target: str  # path and query as sent
    path: str
    query: dict  # name -> list of values, as urllib.parse.parse_qs gives them
    headers: dict
    body: bytes

    def form(self):
        """The body read as a form (application/x-www-form-urlencoded)."""
        return urllib.parse.parse_qs(self.body.decode(), keep_blank_values=True)


def json_reply(value, status=200):
    return Reply(status, json.dumps(value, ensure_ascii=False), "application/json")


def html_reply(markup, status=200):
    return Reply(status, markup, "text/html; charset=utf-8")


class _QuietServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hangs up early (an audit that has read enough) is no fault of the test.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


class FakeServer:
    """Routes map a path (without query) to a Reply, or to a function of the Request giving one."""

    def __init__(self, routes=None):
        self.routes = dict(routes or {})
        self.requests = []
        self._lock = threading.Lock()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def _serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                parts = urllib.parse.urlsplit(self.path)
                request = Request(self.command, self.path, parts.path, urllib.parse.parse_qs(parts.query, keep_blank_values=True),
                                  {k.lower(): v for k, v in self.headers.items()}, body)
                with server._lock:
                    server.requests.append(request)
                route = server.routes.get(parts.path)
                reply = route(request) if callable(route) else route
                if reply is None:
                    reply = Reply(404, "nicht gefunden", "text/plain; charset=utf-8")
                data = reply.body.encode() if isinstance(reply.body, str) else reply.body
                self.send_response(reply.status)
                self.send_header("Content-Type", reply.content_type)
                self.send_header("Content-Length", str(len(data)))
                for name, value in reply.headers.items():
                    self.send_header(name, value)
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(data)

            do_GET = do_POST = do_HEAD = _serve

            def log_message(self, *args):
                pass

        self._httpd = _QuietServer(("127.0.0.1", 0), Handler)
        self.origin = f"http://127.0.0.1:{self._httpd.server_address[1]}"
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    def url(self, path):
        return self.origin + path

    def requests_to(self, path):
        with self._lock:
            return [r for r in self.requests if r.path == path]

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


def closed_origin():
    """An origin on which nothing listens: connections to it are refused at once."""
    return f"http://127.0.0.1:{free_port()}"


# ---- answers of the geocoder and the map server ----

def photon_place(lon, lat, **properties):
    """A geocoder answer with one found place (GeoJSON: longitude first)."""
    return {"type": "FeatureCollection", "features": [
        {"type": "Feature", "geometry": {"type": "Point", "coordinates": [lon, lat]}, "properties": properties}]}


def overpass_elements(*elements):
    return {"version": 0.6, "generator": "Overpass API (fake)", "elements": list(elements)}


def node(osm_id, lat, lon, **tags):
    return {"type": "node", "id": osm_id, "lat": lat, "lon": lon, "tags": tags}


def way(osm_id, lat, lon, **tags):
    return {"type": "way", "id": osm_id, "center": {"lat": lat, "lon": lon}, "tags": tags}
